#pragma once
// The bundle's waits (the retry of a month that never arrived, the midnight turn, the hover
// delay). Qt timers in the bundle; tests hand in timers they move on themselves.
#include <chrono>
#include <functional>

class QObject;

namespace calendar {

class Timers {
public:
    virtual ~Timers() = default;
    // Runs `fire` once after the delay on the GUI thread, unless `guard` has gone by then.
    virtual void after(std::chrono::milliseconds delay, const QObject* guard, std::function<void()> fire) = 0;
};

// Single-shot QTimers; one shared instance for the bundle's life.
Timers& qtTimers();

}  // namespace calendar
