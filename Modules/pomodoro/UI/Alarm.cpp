/*
 * Implements Alarm on a QTimer, so callbacks arrive through the Qt event loop, and hands out a
 * factory that makes a separate alarm on each call.
 */
#include "Alarm.h"

#include <QTimer>

namespace pomodoro {
namespace {

class QtAlarm final : public Alarm {
public:
    QtAlarm() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (fire_) fire_();
        });
    }
    void arm(std::chrono::milliseconds after, bool repeating, std::function<void()> fire) override {
        // Arming again replaces the earlier schedule and callback; one alarm never has two
        // pending.
        timer_.stop();
        fire_ = std::move(fire);
        timer_.setSingleShot(!repeating);
        timer_.start(after);
    }
    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace

AlarmFactory qtAlarms() {
    return [] { return std::make_unique<QtAlarm>(); };
}

}  // namespace pomodoro
