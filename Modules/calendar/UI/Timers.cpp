/*
 * Turns waits into single callbacks: plain delays go to QTimer, wall-clock moments to a
 * WallClockAlarm. In both cases the guard object decides whether the callback may still run. The
 * class has no fields, so callers can share one instance.
 */
#include "Timers.h"

#include "WallClockAlarm.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <system_error>

namespace calendar {
namespace {

class QtTimers final : public Timers {
public:
    void after(std::chrono::milliseconds delay, const QObject* guard, std::function<void()> fire) override {
        QTimer::singleShot(delay, guard, std::move(fire));
    }

    void atWallTime(std::int64_t epochMs, const QObject* guard, std::function<void()> fire,
                    std::function<void()> clockSet) override {
        QPointer<const QObject> alive(guard);
        // A null QPointer could mean no guard was given or that it has died; hasGuard tells these
        // apart. Empty callbacks are skipped.
        auto guarded = [alive, hasGuard = guard != nullptr](std::function<void()> f) {
            return [alive, hasGuard, f = std::move(f)] {
                if ((!hasGuard || alive) && f) f();
            };
        };
        try {
            auto* alarm = new WallClockAlarm(epochMs, guarded(std::move(fire)), guarded(std::move(clockSet)));
            // deleteLater waits for the event loop; until then the alive check holds the alarm's
            // callbacks back.
            if (guard) QObject::connect(guard, &QObject::destroyed, alarm, &QObject::deleteLater);
        } catch (const std::system_error& error) {
            // Without a timerfd the wait runs on monotonic time: late after a suspend, but it runs.
            std::cerr << "calendar: wall-clock alarm unavailable (" << error.what() << "), using a plain timer\n";
            std::int64_t wait = std::max<std::int64_t>(0, epochMs - QDateTime::currentMSecsSinceEpoch());
            QTimer::singleShot(std::chrono::milliseconds(wait), guard, guarded(std::move(fire)));
        }
    }
};

}  // namespace

Timers& qtTimers() {
    static QtTimers timers;
    return timers;
}

}  // namespace calendar
