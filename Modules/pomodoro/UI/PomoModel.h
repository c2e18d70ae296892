#pragma once
// The one model behind the card, the widget, the floating window and the settings page: the
// backend's last snapshot and a short flash flag. Views observe it and call its operations.
#include "ZentKit/ZentShownViews.h"
#include "ZentKit/ZentTimer.h"

#include "pomodoro/Shared/PomoTypes.h"

#include "ZentKit/ModuleContext.h"
#include "ZentBase/Clock.h"

#include <QObject>

#include <optional>
#include <string>

namespace pomodoro {

class PomoModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{30000};
    static constexpr std::chrono::milliseconds flashLength{2200};

    // Subscribes to the module's events and loads at once. Polls every 30 s, and at once, only
    // while a watched view is shown: hidden, the backend's "changed" event keeps the snapshot.
    explicit PomoModel(zent::ModuleContext& ctx, const zent::Clock& clock = zent::SystemClock::shared(),
                       zent::ZentTimerFactory timers = zent::qtTimers());
    ~PomoModel() override;

    // Absent until the backend first answers; afterwards only replaced, never cleared.
    const std::optional<PomoSnapshot>& snap() const { return snap_; }
    bool flashing() const { return flashing_; }
    // Views use the context for window operations and the settings page for the history calls.
    zent::ModuleContext& ctx() const { return ctx_; }
    // The wall clock the views count down on.
    const zent::Clock& clock() const { return clock_; }

    // Each sends one call and returns at once; a failed or null answer changes nothing.
    void load();
    void act(const std::string& method);  // "pomo.pause", "pomo.resume", "pomo.skip", "pomo.stop"
    void start(const PomoStart& params);
    void restart();
    void setDefaults(const PomoConfigPatch& patch);
    // A view that shows the snapshot; the model polls while any such view is shown.
    void watch(QWidget* view) { views_.watch(view); }

signals:
    // Only for real changes: an equal snapshot or the same flag value is not announced.
    void snapChanged();
    void flashingChanged();

private:
    using SnapReply = zent::Reply<std::optional<PomoSnapshot>>;
    SnapReply taking(bool mayOpenFloat);
    void setSnap(const PomoSnapshot& snap);
    void setFlashing(bool flashing);
    void flash();
    void viewsShown(bool any);

    zent::ModuleContext& ctx_;
    const zent::Clock& clock_;
    std::optional<PomoSnapshot> snap_;
    bool flashing_ = false;
    std::unique_ptr<zent::ZentTimer> poller_;
    std::unique_ptr<zent::ZentTimer> flashTimer_;
    zent::ZentShownViews views_;
};

}  // namespace pomodoro
