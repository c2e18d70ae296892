#pragma once
// A bundle's timers: debounces, polls, the end of a flash, the turn of the day. Qt timers in
// the bundles; tests hand in timers they move on themselves, so nothing waits for real time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace zent {

// Fires on the GUI thread. Starting again, in any way, forgets the earlier start; destroying
// the timer cancels it. The callback may start the timer again or destroy its owner.
class ZentTimer {
public:
    virtual ~ZentTimer() = default;
    // Once, after `after` of monotonic time: it stands still while the machine sleeps.
    virtual void start(std::chrono::milliseconds after, std::function<void()> fire) = 0;
    // Every `every`, until cancelled or started anew.
    virtual void startRepeating(std::chrono::milliseconds every, std::function<void()> fire) = 0;
    // Once, when the wall clock reaches `epochMs`, counting through suspend. When the wall clock
    // is set before that, the wait ends and `clockSet` runs instead.
    virtual void startAtWallTime(std::int64_t epochMs, std::function<void()> fire, std::function<void()> clockSet) = 0;
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

using ZentTimerFactory = std::function<std::unique_ptr<ZentTimer>()>;

// Timers on QTimer, and on a timerfd for the wall clock. `createTimer` stands in for
// timerfd_create (tests make it fail); without one the real call is made.
ZentTimerFactory qtTimers(int (*createTimer)(int clockID, int flags) = nullptr);

}  // namespace zent
