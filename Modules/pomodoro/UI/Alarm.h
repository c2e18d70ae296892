#pragma once
// The model's wake-ups (the 30-s poll, the end of a flash). Qt timers in the bundle; tests hand
// in alarms on a clock of their own, so nothing waits for real time.
#include <chrono>
#include <functional>
#include <memory>

namespace pomodoro {

class Alarm {
public:
    virtual ~Alarm() = default;
    // Fires after `after`, and again every `after` when repeating. Arming again starts anew and
    // forgets the earlier arming; destroying the alarm cancels it.
    virtual void arm(std::chrono::milliseconds after, bool repeating, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

using AlarmFactory = std::function<std::unique_ptr<Alarm>()>;

// Alarms on QTimer, firing on the GUI thread.
AlarmFactory qtAlarms();

}  // namespace pomodoro
