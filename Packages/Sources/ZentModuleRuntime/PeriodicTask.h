#pragma once
// Background passes of the backends. They sleep on the boot-time clock, which keeps counting
// while the machine is suspended, so a pass is due at once after a wake, not a period later.
#include <chrono>
#include <functional>

namespace zent {

void sleepOnBootClock(std::chrono::milliseconds duration);

// Runs pass now and again after each pause, on a thread of its own for the process's life.
void startPeriodic(std::function<void()> pass, std::chrono::milliseconds pause);

}  // namespace zent
