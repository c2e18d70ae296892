#include "ShellCore/WakeDetector.h"

#include <time.h>

#include <cstdlib>

namespace zent::shell {
namespace {

std::int64_t millis(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

ClockSample ClockSample::now() {
    return {millis(CLOCK_REALTIME), millis(CLOCK_BOOTTIME), millis(CLOCK_MONOTONIC)};
}

bool WakeDetector::fresh(const ClockSample& sample) {
    if (lastWakeMonotonicMs_ && sample.monotonicMs - *lastWakeMonotonicMs_ < quietMs) return false;
    lastWakeMonotonicMs_ = sample.monotonicMs;
    return true;
}

WakeDetector::Cause WakeDetector::observe(ClockSample sample) {
    std::int64_t slept = (sample.boottimeMs - sample.monotonicMs) - (last_.boottimeMs - last_.monotonicMs);
    // Both wall and boot clocks run on during suspend; only a set clock moves one against the other.
    std::int64_t stepped = (sample.realtimeMs - sample.boottimeMs) - (last_.realtimeMs - last_.boottimeMs);
    last_ = sample;
    Cause cause = slept > sleepMs ? Cause::resumed : std::llabs(stepped) > jumpMs ? Cause::clockJumped : Cause::none;
    if (cause == Cause::none || !fresh(sample)) return Cause::none;
    return cause;
}

bool WakeDetector::resumed(ClockSample sample) {
    // The drift of this resume is accounted for: the next look must not report it again.
    last_ = sample;
    return fresh(sample);
}

}  // namespace zent::shell
