#pragma once
// The one model behind the card, the widget and the settings page: the backend's latest
// snapshot. Views observe it and change settings only through setConfig().
#include "ZentKit/ZentTimer.h"

#include "vibeusage/Shared/UsageTypes.h"

#include "ZentKit/ModuleContext.h"
#include "ZentKit/ZentShownViews.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace vibeusage {

class UsageModel : public QObject {
    Q_OBJECT

public:
    // Fixed: only the card button asks the backend for a fresh scan.
    static constexpr std::chrono::milliseconds pollInterval{20000};

    // Subscribes to "changed", "up" and "wake" and loads at once; then every 20 s, but only
    // while a watched view is shown: hidden, the backend's "changed" after each scan keeps the
    // snapshot current.
    explicit UsageModel(zent::ModuleContext& ctx, zent::ZentTimerFactory timers = zent::qtTimers());
    ~UsageModel() override;

    // Absent until the backend first answers; afterwards only replaced, never cleared.
    const std::optional<UsageSnapshot>& snap() const { return snap_; }
    // The higher of the two 5-hour percentages present (never the weekly one).
    std::optional<double> maxPct() const;
    zent::ModuleContext& ctx() const { return ctx_; }

    // A view of this model: while any is on screen the model polls, and it loads at once when
    // one appears.
    void watch(QWidget* view) { views_.watch(view); }

    // Each sends one call and returns at once; a failed or null answer changes nothing.
    void load();
    void refreshNow();
    void setConfig(const UsageConfigPatch& patch);

signals:
    // Only for real changes: an equal snapshot or an unchanged configuration is not announced.
    void snapChanged();

private:
    using SnapReply = zent::Reply<std::optional<UsageSnapshot>>;
    SnapReply taking();
    void setSnap(const UsageSnapshot& snap);
    void viewsShown(bool any);

    zent::ModuleContext& ctx_;
    std::optional<UsageSnapshot> snap_;
    std::unique_ptr<zent::ZentTimer> poller_;
    zent::ZentShownViews views_;
};

}  // namespace vibeusage
