#pragma once
#include <chrono>
#include <functional>

namespace vibeusage {

// Runs `pass` at once and again `pause` after each run ended, forever, on a detached thread.
// The pause is measured on the boot-time clock, so time asleep counts towards it.
void startScanLoop(std::function<void()> pass, std::chrono::seconds pause);

}  // namespace vibeusage
