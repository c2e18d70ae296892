#include "ZentProto/LineFramer.h"

#include <gtest/gtest.h>

using zent::LineFramer;
using Lines = std::vector<std::string>;

TEST(LineFramer, LinesSpanChunks) {
    LineFramer framer(100);
    EXPECT_EQ(framer.push("ab"), Lines{});
    EXPECT_EQ(framer.push("c\n"), Lines{"abc"});
}

TEST(LineFramer, BlankLinesAndOneCarriageReturnGo) {
    LineFramer framer(100);
    EXPECT_EQ(framer.push("x\n\ny\r\n \t\n"), (Lines{"x", "y"}));
    EXPECT_EQ(framer.dropped(), 0);
    EXPECT_EQ(framer.push("z\r\r\n"), Lines{"z\r"});
    EXPECT_EQ(framer.push(" pad \n"), Lines{" pad "});
}

TEST(LineFramer, LimitIsInclusiveAndCountsTheCarriageReturn) {
    struct Case {
        const char* chunk;
        Lines lines;
        std::int64_t dropped;
    } cases[] = {
        {"abcd\n", {"abcd"}, 0},
        {"abcde\n", {}, 1},
        {"abcd\r\n", {}, 1},
        {"abcde\nok\n", {"ok"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        LineFramer framer(4);
        EXPECT_EQ(framer.push(c.chunk), c.lines);
        EXPECT_EQ(framer.dropped(), c.dropped);
    }
}

TEST(LineFramer, OverlongLineIsSkippedAcrossChunksAndCountedOnce) {
    LineFramer framer(4);
    EXPECT_EQ(framer.push("abc"), Lines{});
    EXPECT_EQ(framer.push("defgh"), Lines{});
    EXPECT_EQ(framer.dropped(), 1);
    EXPECT_EQ(framer.push("ij\nok\n"), Lines{"ok"});
    EXPECT_EQ(framer.dropped(), 1);
}

TEST(LineFramer, EmptyChunksAndUnfinishedLines) {
    LineFramer framer(10);
    EXPECT_EQ(framer.push(""), Lines{});
    EXPECT_EQ(framer.push("tail"), Lines{});
    EXPECT_EQ(framer.push(""), Lines{});
    EXPECT_EQ(framer.push("\n"), Lines{"tail"});
}
