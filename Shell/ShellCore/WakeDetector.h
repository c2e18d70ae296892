#pragma once
// Tells from the system's clocks when the modules should be told that the world moved on: the
// machine slept (the boot clock ran on while the monotonic one stood still) or the wall clock
// was set by more than a minute. Two causes seen for one event (the suspend signal and the
// clocks' drift after a resume) give one wake.
#include <cstdint>
#include <optional>

namespace zent::shell {

struct ClockSample {
    std::int64_t realtimeMs = 0;
    std::int64_t boottimeMs = 0;   // runs on during suspend
    std::int64_t monotonicMs = 0;  // stands still during suspend

    static ClockSample now();
};

class WakeDetector {
public:
    enum class Cause { none, resumed, clockJumped };

    static constexpr std::int64_t sleepMs = 5'000;     // a shorter gap is scheduling noise
    static constexpr std::int64_t jumpMs = 60'000;     // a wall-clock step that matters
    static constexpr std::int64_t quietMs = 10'000;    // one wake per event

    explicit WakeDetector(ClockSample first) : last_(first) {}

    // A new look at the clocks: what happened since the last one.
    Cause observe(ClockSample sample);
    // The system says it has just resumed: true when this is news.
    bool resumed(ClockSample sample);

private:
    bool fresh(const ClockSample& sample);

    ClockSample last_;
    std::optional<std::int64_t> lastWakeMonotonicMs_;
};

}  // namespace zent::shell
