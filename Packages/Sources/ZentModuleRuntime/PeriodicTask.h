#pragma once
// Background passes of the backends. All passes of a process share one thread, named
// "periodic", which sleeps in a timer on the boot-time clock between them: that clock keeps
// counting while the machine is suspended, so a pass is due at once after a wake, not a period
// later, and an idle backend pays one wake-up per due pass and nothing else.
#include <chrono>
#include <functional>

namespace zent {

void sleepOnBootClock(std::chrono::milliseconds duration);

// Runs pass after firstDelay, then again after the pause each run returns, for the process's
// life. Passes run one at a time, in the order they fall due (in the order started on a tie).
void startPeriodicPaced(std::function<std::chrono::milliseconds()> pass, std::chrono::milliseconds firstDelay);

// Runs pass now and again `pause` after each run ended.
void startPeriodic(std::function<void()> pass, std::chrono::milliseconds pause);

}  // namespace zent
