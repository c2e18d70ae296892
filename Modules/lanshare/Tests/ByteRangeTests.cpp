/*
 * Checks ByteRange::apply with a table of Range headers for a file of 1000 bytes, then with an
 * empty file. Each case pairs a header, or none, with the outcome and the first and last byte,
 * both inclusive. Headers in another form or unit give the whole file, not an error.
 */
#include "lanshare/Core/ByteRange.h"

#include <gtest/gtest.h>

#include <string>

namespace lanshare {
namespace {

using Outcome = ByteRange::Outcome;

TEST(ByteRange, FollowsTheRangeRulesForAThousandByteFile) {
    struct Case {
        std::optional<std::string> header;
        Outcome outcome;
        std::int64_t start;
        std::int64_t end;
    };
    // A suffix counts from the end: -100 starts at 1000 - 100 = 900, and -5000 stops at 0. An
    // unreadable start gives the whole file, so x-5 is not taken for the last five bytes.
    const Case cases[] = {
        {std::nullopt, Outcome::whole, 0, 999},
        {"bytes=0-99", Outcome::partial, 0, 99},
        {"bytes=-100", Outcome::partial, 900, 999},
        {"bytes=900-", Outcome::partial, 900, 999},
        {"bytes=500-5000", Outcome::partial, 500, 999},
        {"bytes=-5000", Outcome::partial, 0, 999},
        {"bytes=+5-+9", Outcome::partial, 5, 9},
        {"bytes=0-1,5-9", Outcome::partial, 0, 1},
        {"bytes=,,3-4", Outcome::partial, 3, 4},
        {"bytes=-", Outcome::partial, 0, 999},
        {"bytes=x-5", Outcome::partial, 0, 999},
        {"bytes=5-x", Outcome::partial, 5, 999},
        {"bytes=999-999", Outcome::partial, 999, 999},
        {"bytes=1000-", Outcome::unsatisfiable, 1000, 999},
        {"bytes=5-3", Outcome::unsatisfiable, 5, 3},
        {"bytes=99999999999999999999-", Outcome::partial, 0, 999},  // no 64-bit number: whole file
        {"bytes=", Outcome::whole, 0, 999},
        {"bytes=1-2-3", Outcome::whole, 0, 999},
        {"bytes=12", Outcome::whole, 0, 999},
        {"items=0-5", Outcome::whole, 0, 999},
        {"Bytes=0-5", Outcome::whole, 0, 999},
    };
    for (const Case& c : cases) {
        // A null pointer stands for a request without the header.
        const ByteRange range = ByteRange::apply(c.header ? &*c.header : nullptr, 1000);
        const std::string label = c.header.value_or("(none)");
        EXPECT_EQ(range.outcome, c.outcome) << label;
        // For these the start and end columns are not compared.
        if (range.outcome == Outcome::unsatisfiable) continue;
        EXPECT_EQ(range.start, c.start) << label;
        EXPECT_EQ(range.end, c.end) << label;
        // Both ends count: 0-99 is 99 - 0 + 1 = 100 bytes.
        EXPECT_EQ(range.length(1000), c.end - c.start + 1) << label;
    }
}

TEST(ByteRange, AnEmptyFileHasNothingToRangeOver) {
    EXPECT_EQ(ByteRange::apply(nullptr, 0).outcome, Outcome::whole);
    EXPECT_EQ(ByteRange::apply(nullptr, 0).length(0), 0);
    // With no byte to serve, even "bytes=-", which covers all of a longer file, cannot be met.
    for (const std::string header : {"bytes=0-", "bytes=-1", "bytes=-", "bytes=0-0"})
        EXPECT_EQ(ByteRange::apply(&header, 0).outcome, Outcome::unsatisfiable) << header;
}

}  // namespace
}  // namespace lanshare
