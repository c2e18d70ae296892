/*
 * Drives WakeDetector with made-up clock samples, so hours of sleep pass without waiting. Each
 * case hands the detector a starting sample as its baseline, moves the clocks and checks what
 * observe() or resumed() makes of the difference. The first test covers the thresholds, the second
 * the merging of two signs of one event.
 */
#include "ShellCore/WakeDetector.h"

#include <gtest/gtest.h>

#include <functional>

namespace zent::shell {
namespace {

using Cause = WakeDetector::Cause;

// Clocks that start together; each step moves them as the named event would.
struct Clocks {
    ClockSample now{1'700'000'000'000, 50'000, 50'000};
    ClockSample run(std::int64_t ms) {
        now.realtimeMs += ms;
        now.boottimeMs += ms;
        now.monotonicMs += ms;
        return now;
    }
    ClockSample sleep(std::int64_t ms) {
        now.realtimeMs += ms;
        now.boottimeMs += ms;
        return now;
    }
    ClockSample set(std::int64_t ms) {
        now.realtimeMs += ms;
        return now;
    }
};

TEST(WakeDetectorTest, TellsSleepAndClockStepsFromOrdinaryTime) {
    struct Case {
        const char* what;
        std::function<ClockSample(Clocks&)> event;
        Cause expected;
    };
    // Both limits are strict and judged on differences. In the last case realtime gains 76,000 ms
    // and boottime 15,000, so the step is 61,000, just over jumpMs. Sleep moves both clocks alike
    // and leaves that step at 0.
    const Case cases[] = {
        {"fifteen seconds of running", [](Clocks& c) { return c.run(15'000); }, Cause::none},
        {"an hour asleep", [](Clocks& c) { return c.sleep(3'600'000); }, Cause::resumed},
        {"four seconds asleep", [](Clocks& c) { return c.sleep(4'000); }, Cause::none},
        {"clock set two minutes ahead", [](Clocks& c) { return c.set(120'000); }, Cause::clockJumped},
        {"clock set a day back", [](Clocks& c) { return c.set(-86'400'000); }, Cause::clockJumped},
        {"clock corrected by 30 s", [](Clocks& c) { return c.set(30'000); }, Cause::none},
        {"clock set a minute and a second ahead while running", [](Clocks& c) { c.set(61'000); return c.run(15'000); },
         Cause::clockJumped},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        Clocks clocks;
        WakeDetector detector(clocks.now);
        EXPECT_EQ(detector.observe(item.event(clocks)), item.expected);
        // Seen once: the next ordinary look reports nothing.
        EXPECT_EQ(detector.observe(clocks.run(15'000)), Cause::none);
    }
}

TEST(WakeDetectorTest, OneResumeGivesOneWakeWhicheverSignSeesItFirst) {
    {
        Clocks clocks;
        WakeDetector detector(clocks.now);
        clocks.sleep(600'000);
        EXPECT_TRUE(detector.resumed(clocks.run(100)));
        // resumed() took its sample as the new baseline, so the 600,000 ms of sleep no longer show
        // here.
        EXPECT_EQ(detector.observe(clocks.run(200)), Cause::none);  // the drift of the same resume
    }
    {
        Clocks clocks;
        WakeDetector detector(clocks.now);
        EXPECT_EQ(detector.observe(clocks.sleep(600'000)), Cause::resumed);
        // Only 300 monotonic ms have passed since the reported wake, well under quietMs.
        EXPECT_FALSE(detector.resumed(clocks.run(300)));  // the system's signal, late
        // A later, separate event is news again.
        clocks.run(WakeDetector::quietMs);
        // The refused signal did not restart the quiet time: 300 + 10,000 ms have run since the
        // first wake, and sleep adds none.
        EXPECT_EQ(detector.observe(clocks.sleep(600'000)), Cause::resumed);
    }
}

}  // namespace
}  // namespace zent::shell
