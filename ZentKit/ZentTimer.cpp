#include "ZentKit/ZentTimer.h"

#include "ZentKit/WallClockAlarm.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <system_error>

namespace zent {
namespace {

class QtTimer final : public ZentTimer {
public:
    explicit QtTimer(WallClockAlarm::TimerCreator createTimer) : createTimer_(createTimer) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (timer_.isSingleShot()) {
                // The callback may start this timer again or destroy it: run a copy.
                auto fire = std::move(fire_);
                fire_ = nullptr;
                if (fire) fire();
            } else {
                auto fire = fire_;
                if (fire) fire();
            }
        });
    }
    ~QtTimer() override { dropAlarm(); }

    void start(std::chrono::milliseconds after, std::function<void()> fire) override {
        runAfter(after, true, std::move(fire));
    }
    void startRepeating(std::chrono::milliseconds every, std::function<void()> fire) override {
        runAfter(every, false, std::move(fire));
    }
    void startAtWallTime(std::int64_t epochMs, std::function<void()> fire, std::function<void()> clockSet) override {
        cancel();
        auto ended = [this](std::function<void()> run) {
            return [this, run = std::move(run)] {
                // This timer may be started again from `run`: the old alarm goes first.
                dropAlarm();
                if (run) run();
            };
        };
        try {
            // Copies: should the kernel refuse the alarm, the plain timer below still needs `fire`.
            alarm_ = new WallClockAlarm(epochMs, ended(fire), ended(std::move(clockSet)), createTimer_);
        } catch (const std::system_error& error) {
            // Without a timerfd the wait runs on monotonic time: late after a suspend, but it runs.
            std::cerr << "zent: wall-clock alarm unavailable (" << error.what() << "), using a plain timer\n";
            std::int64_t wait = std::max<std::int64_t>(0, epochMs - QDateTime::currentMSecsSinceEpoch());
            runAfter(std::chrono::milliseconds(wait), true, std::move(fire));
        }
    }
    void cancel() override {
        timer_.stop();
        fire_ = nullptr;
        dropAlarm();
    }
    bool pending() const override { return timer_.isActive() || alarm_ != nullptr; }

private:
    void runAfter(std::chrono::milliseconds wait, bool once, std::function<void()> fire) {
        cancel();
        fire_ = std::move(fire);
        timer_.setSingleShot(once);
        timer_.start(wait);
    }
    // Silenced now, deleted later: the alarm may be the one calling.
    void dropAlarm() {
        if (alarm_ == nullptr) return;
        alarm_->disarm();
        alarm_->deleteLater();
        alarm_ = nullptr;
    }

    const WallClockAlarm::TimerCreator createTimer_;
    QTimer timer_;
    std::function<void()> fire_;
    WallClockAlarm* alarm_ = nullptr;
};

}  // namespace

ZentTimerFactory qtTimers(int (*createTimer)(int clockID, int flags)) {
    return [createTimer] { return std::make_unique<QtTimer>(createTimer); };
}

}  // namespace zent
