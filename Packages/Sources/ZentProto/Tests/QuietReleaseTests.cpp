// When a reader's quiet spell gives memory back: after any input by default, and after small
// input only once enough of it has added up.
#include "ZentProto/MemoryRelease.h"

#include <gtest/gtest.h>

namespace {

TEST(QuietRelease, SmallInputAddsUpUntilItIsWorthAWakeUp) {
    zent::QuietRelease always;
    EXPECT_EQ(always.waitMs(), -1) << "nothing came, nothing to wait for";
    always.traffic(1);
    EXPECT_EQ(always.waitMs(), zent::quietBeforeGivingBackMs);

    zent::QuietRelease sparing(100);
    struct Step {
        int bytes;  // 0: the quiet spell passes
        bool waits;
    };
    const Step steps[] = {
        {60, false},  // a small push costs no wake-up
        {39, false},
        {1, true},    // the hundredth byte makes it worth one
        {0, false},   // given back: counting starts again
        {60, false},
        {200, true},  // one large chunk at once
        {5, true},    // held: more input keeps it held
    };
    for (const Step& step : steps) {
        if (step.bytes == 0) sparing.quiet();
        else sparing.traffic(static_cast<std::size_t>(step.bytes));
        EXPECT_EQ(sparing.waitMs() >= 0, step.waits) << "after " << step.bytes << " bytes";
    }
}

}  // namespace
