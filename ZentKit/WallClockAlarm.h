#pragma once
// One alarm on the wall clock (a timerfd on CLOCK_REALTIME): it goes off at its instant even
// when the machine slept through it, and it notices when the wall clock is set.
#include <QObject>

#include <cstdint>
#include <functional>

class QSocketNotifier;

namespace zent {

class WallClockAlarm : public QObject {
public:
    // timerfd_create's signature; tests hand in one that fails.
    using TimerCreator = int (*)(int clockID, int flags);

    // Throws std::system_error when the kernel refuses the timer. Exactly one of the two
    // callbacks runs, once; the alarm may be destroyed from inside it.
    WallClockAlarm(std::int64_t epochMs, std::function<void()> fire, std::function<void()> clockSet,
                   TimerCreator createTimer = nullptr, QObject* parent = nullptr);
    ~WallClockAlarm() override;
    // Silences it at once, also from inside its callback; deleting may wait for the event loop.
    void disarm();

private:
    void ready();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> fire_;
    std::function<void()> clockSet_;
};

}  // namespace zent
