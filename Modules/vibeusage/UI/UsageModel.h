#pragma once
// The one model behind the card, the widget and the settings page: the backend's latest
// snapshot. Views observe it and change settings only through setConfig().
#include "ZentKit/ZentTimer.h"

#include "vibeusage/Shared/UsageTypes.h"

#include "ZentKit/ModuleContext.h"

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

    // Subscribes to "changed", "up" and "wake", loads at once and then every 20 s.
    explicit UsageModel(zent::ModuleContext& ctx, zent::ZentTimerFactory timers = zent::qtTimers());
    ~UsageModel() override;

    // Absent until the backend first answers; afterwards only replaced, never cleared.
    const std::optional<UsageSnapshot>& snap() const { return snap_; }
    // The higher of the two 5-hour percentages present (never the weekly one).
    std::optional<double> maxPct() const;
    zent::ModuleContext& ctx() const { return ctx_; }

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

    zent::ModuleContext& ctx_;
    std::optional<UsageSnapshot> snap_;
    std::unique_ptr<zent::ZentTimer> poller_;
};

}  // namespace vibeusage
