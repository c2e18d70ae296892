/*
 * Cuts a byte stream into lines: push takes a chunk and returns the lines it completes, while an
 * unfinished tail waits inside the framer for later chunks. Since that tail and the dropped count
 * carry over from push to push, the order of calls within a test matters.
 */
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
    // Lines that are empty or hold only spaces and tabs vanish without counting as dropped.
    EXPECT_EQ(framer.push("x\n\ny\r\n \t\n"), (Lines{"x", "y"}));
    EXPECT_EQ(framer.dropped(), 0);
    // Only one carriage return is taken off, and the spaces around other text stay.
    EXPECT_EQ(framer.push("z\r\r\n"), Lines{"z\r"});
    EXPECT_EQ(framer.push(" pad \n"), Lines{" pad "});
}

// With a limit of 4, "abcd" passes but "abcd\r" measures 5, because the length is judged before
// the carriage return comes off.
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
    // The line is counted as soon as it passes the limit, before its end arrives; "ij" still
    // belongs to it and is discarded up to the newline.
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

// A line larger than the buffer the framer keeps leaves whole (one CR off), blank or not, and
// the framer goes on with the next line in the same chunk.
TEST(LineFramer, LargeLinesGatheredOverManyChunks) {
    const std::string large(1 << 20, 'x');
    const std::string blank(1 << 20, ' ');
    LineFramer framer(4 << 20);
    const std::string input = large + "\r\n" + blank + "\nafter\n" + large + "\n";
    Lines lines;
    // Chunks of 64 KiB spread a 1 MiB line over at least 16 pushes, and substr shortens the last
    // chunk at the end of the input.
    for (std::size_t at = 0; at < input.size(); at += 65536)
        for (std::string& line : framer.push(std::string_view(input).substr(at, 65536))) lines.push_back(std::move(line));
    EXPECT_EQ(lines, (Lines{large, "after", large}));
    EXPECT_EQ(framer.dropped(), 0);
}
