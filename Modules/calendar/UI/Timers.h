#pragma once
// The bundle's waits (the retry of a month that never arrived, the midnight turn, the hover
// delay). Qt timers in the bundle; tests hand in timers they move on themselves.
#include <chrono>
#include <cstdint>
#include <functional>

class QObject;

namespace calendar {

class Timers {
public:
    virtual ~Timers() = default;
    // Runs `fire` once after the delay on the GUI thread, unless `guard` has gone by then. The
    // delay is monotonic time: it stands still while the machine sleeps.
    virtual void after(std::chrono::milliseconds delay, const QObject* guard, std::function<void()> fire) = 0;
    // Runs `fire` once when the wall clock reaches `epochMs`, counting through suspend. When the
    // wall clock is set before that, the wait ends and `clockSet` runs instead.
    virtual void atWallTime(std::int64_t epochMs, const QObject* guard, std::function<void()> fire,
                            std::function<void()> clockSet) = 0;
};

// Qt timers and timerfd alarms; one shared instance for the bundle's life.
Timers& qtTimers();

}  // namespace calendar
