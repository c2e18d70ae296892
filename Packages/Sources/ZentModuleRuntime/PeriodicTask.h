#pragma once
// Background passes of the backends, on the process's event loop (EventLoop::shared()): in a
// backend its main thread runs them, one at a time, and sleeps on the boot-time clock between
// them, so an idle backend pays one wake-up per due pass and no thread for it.
#include <chrono>
#include <functional>

namespace zent {

// Runs pass after firstDelay, then again after the pause each run returns, for the process's
// life. Passes run one at a time, in the order they fall due (in the order started on a tie).
void startPeriodicPaced(std::function<std::chrono::milliseconds()> pass, std::chrono::milliseconds firstDelay);

// Runs pass now and again `pause` after each run ended.
void startPeriodic(std::function<void()> pass, std::chrono::milliseconds pause);

}  // namespace zent
