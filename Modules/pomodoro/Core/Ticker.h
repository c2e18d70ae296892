#pragma once
#include <functional>

namespace pomodoro {

// Runs `step` at once and then again one second after each run ended, forever, on a detached
// thread. The second is measured on the boot-time clock, which keeps counting while the machine
// sleeps, so a phase that ended during sleep is noticed at the first tick after waking.
void startTicker(std::function<void()> step);

}  // namespace pomodoro
