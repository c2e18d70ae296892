// Claude Code figures: events from lines, the block rule, and scans of fixture log trees.
#include "vibeusage/Core/ClaudeLogs.h"
#include "vibeusage/Core/ISOTime.h"
#include "vibeusage/Core/UsageConstants.h"

#include "FixtureHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace vibeusage {
namespace {

using testing::claudeLine;
using testing::FixtureHome;

constexpr std::int64_t minuteMs = 60'000;

using testing::at;

// Pins the local time zone, because the "today" figure starts at local midnight and the expected
// sums assume a UTC day. `tzset` makes the C library take up the changed variable.
class UTCZone : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST(ClaudeEvent, ReadsTheLastUsageObjectAndTimeStampOfALine) {
    // Stands in for the scan's time: a line whose time stamp is absent or unreadable gets this
    // value instead of being dropped.
    const std::int64_t now = 42;
    struct Case {
        const char* name;
        std::string line;
        std::optional<Ev> event;
    };
    // A line yields an event only if its last usage object is complete, parses and sums to more
    // than zero. The key must be written `"usage":{` without a space. Loose values are converted
    // one by one: 10.9 gives 10, `true` gives 1 and the string "9" gives 0, so 11 in all. The
    // stamp 18:30+08:00 is 10:30 UTC, the same instant as in the neighbouring cases.
    const Case cases[] = {
        {"four counts summed", claudeLine(*isoMs("2025-01-15T10:30:00.123Z"), 10, 5, 100, 1000),
         Ev{1736937000123, 1115}},
        {"all counts zero", claudeLine(1736937000000, 0), std::nullopt},
        {"space after the colon", R"({"timestamp":"2025-01-15T10:30:00Z","usage": {"input_tokens":5}})", std::nullopt},
        {"no time stamp", R"({"usage":{"output_tokens":7}})", Ev{now, 7}},
        {"unreadable time stamp", R"({"timestamp":"soon","usage":{"output_tokens":7}})", Ev{now, 7}},
        {"offset time stamp", R"({"timestamp":"2025-01-15T18:30:00+08:00","usage":{"output_tokens":7}})",
         Ev{1736937000000, 7}},
        {"last of two stamps and objects",
         R"({"timestamp":"2025-01-15T00:00:00Z","usage":{"input_tokens":1},"x":{"timestamp":"2025-01-15T10:30:00Z","usage":{"input_tokens":3}}})",
         Ev{1736937000000, 3}},
        {"usage object cut off", R"({"timestamp":"2025-01-15T10:30:00Z","usage":{"input_tokens":5)", std::nullopt},
        {"usage object not JSON", R"({"usage":{input_tokens:5}})", std::nullopt},
        {"loose numbers", R"({"usage":{"input_tokens":10.9,"output_tokens":true,"cache_read_input_tokens":"9"}})",
         Ev{now, 11}},
        {"negative total", R"({"usage":{"input_tokens":-10,"output_tokens":5}})", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(claudeEvent(c.line, now), c.event) << c.name;
}

TEST(ClaudeEvent, AbsurdCountsSaturateInsteadOfOverflowing) {
    auto event = claudeEvent(R"({"usage":{"input_tokens":9223372036854775807,"output_tokens":9223372036854775807,)"
                             R"("cache_read_input_tokens":1e300}})",
                             0);
    // Stops here when there is no event, since the next line dereferences it.
    ASSERT_TRUE(event);
    EXPECT_EQ(event->tokens, std::numeric_limits<std::int64_t>::max());
}

// Usage objects written the tool's plain way are read without the general parser; each case
// must come out as that parser reads it, the unusual ones included.
TEST(ClaudeEvent, UsageObjectsReadAsTheJSONParserReadsThem) {
    struct Case {
        const char* name;
        std::string object;
        std::optional<std::int64_t> tokens;
    };
    // Here an empty object gives 0 while an unreadable one gives no value; it is `claudeEvent`
    // that turns a zero total into no event. In the first case 4 + 2620 + 15012 + 1 = 17637: the
    // nested `cache_creation` counts repeat the 2620 and must not be added again. A key repeated
    // at any depth shown makes the object unreadable, and a number too large for 64 bits
    // saturates.
    const Case cases[] = {
        {"as written", R"({"input_tokens":4,"cache_creation_input_tokens":2620,"cache_read_input_tokens":15012,)"
                       R"("cache_creation":{"ephemeral_5m_input_tokens":2620,"ephemeral_1h_input_tokens":0},)"
                       R"("output_tokens":1,"service_tier":"standard"})", 17637},
        {"empty", "{}", 0},
        {"nested counts do not count", R"({"x":{"input_tokens":5},"output_tokens":1})", 1},
        {"repeated key", R"({"input_tokens":5,"input_tokens":7})", std::nullopt},
        {"repeated key nested", R"({"input_tokens":5,"x":{"a":1,"a":2}})", std::nullopt},
        {"leading zero", R"({"input_tokens":05})", std::nullopt},
        {"19 digits", R"({"input_tokens":1000000000000000000})", 1000000000000000000},
        {"40 digits", R"({"input_tokens":5555555555555555555555555555555555555555})", std::numeric_limits<std::int64_t>::max()},
        {"exponent", R"({"input_tokens":1e3})", 1000},
        {"spaces", R"({ "input_tokens": 5 , "output_tokens":1 })", 6},
        {"Chinese text", R"({"service_tier":"标准","input_tokens":5})", 5},
        {"not UTF-8", "{\"service_tier\":\"\xff\",\"input_tokens\":5}", std::nullopt},
        {"escaped quote", R"({"service_tier":"a\"b","input_tokens":5})", 5},
        {"control byte", "{\"service_tier\":\"\x01\",\"input_tokens\":5}", std::nullopt},
        {"deeply nested", R"({"a":{"b":{"c":{"d":{"e":1}}}},"input_tokens":2})", 2},
        {"null and array", R"({"input_tokens":null,"x":[1,2],"output_tokens":3})", 3},
        {"trailing bytes", R"({"input_tokens":5}x)", std::nullopt},
        {"missing comma", R"({"input_tokens":5"output_tokens":1})", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(usageTokens(c.object), c.tokens) << c.name;
}

TEST(Blocks, BlocksStartOnTheHourAndLastFiveHours) {
    // The event at 10:10 opens a block from 10:00 to 15:00, which also takes the one at 12:00: 100
    // + 20 = 120. The event at 15:05 opens 15:00 to 20:00 with 300. At 16:00 the figures are thus
    // a finished peak of 120, a running 300 and an end at 20:00.
    const std::vector<Ev> events = {{at(15, 5), 300}, {at(10, 10), 100}, {at(12, 0), 20}};  // read out of order
    EXPECT_EQ(blocks(events, at(16, 0)), (BlockFigures{120, 300, at(20, 0)}));
    // Once the second block is over it counts towards the peak and nothing runs.
    EXPECT_EQ(blocks(events, at(20, 0)), (BlockFigures{300, 0, std::nullopt}));
    EXPECT_EQ(blocks({}, at(16, 0)), (BlockFigures{}));
    // An event exactly at a block's end opens the next block at its own hour.
    EXPECT_EQ(blocks({{at(10, 0), 1}, {at(15, 0), 2}, {at(15, 30), 4}}, at(16, 0)), (BlockFigures{1, 6, at(20, 0)}));
}

// Minutes are cut, not rounded: 119 min 54 s gives 119. Half a minute would become 0 and is lifted
// to 1. Without a running block there is no end, and so no minutes.
TEST(Blocks, ResetMinutesNeverFallBelowOne) {
    EXPECT_EQ(minutesUntil(at(20, 0), at(20, 0) - 30'000), 1);
    EXPECT_EQ(minutesUntil(at(20, 0), at(20, 0) - 119 * minuteMs - 54'000), 119);
    EXPECT_EQ(minutesUntil(std::nullopt, 0), std::nullopt);
}

class ClaudeFigures : public UTCZone {
protected:
    // Puts the events straight into the state, so these tests check the arithmetic without any log
    // files. A `limit` of 0 leaves the limit to be estimated from finished blocks.
    ClaudeUsage figures(const std::vector<Ev>& events, std::int64_t now, std::int64_t limit = 0) {
        ClaudeState state;
        state.events = events;
        zent::ManualClock clock(now);
        UsageConfig config;
        config.claudeLimit = limit;
        return claudeUsage(state, config, clock);
    }
};

TEST_F(ClaudeFigures, NothingSeenIsNotDetected) {
    // Compares with the default record, so `autoLimit` must be false here too, although no limit
    // is configured.
    EXPECT_EQ(figures({}, at(16, 0)), ClaudeUsage{});
}

TEST_F(ClaudeFigures, RunningBlockAgainstTheBusiestFinishedOne) {
    // The running block holds 300 and the busiest finished one 120, so the percentage is 300 / 120
    // = 250 %; an estimate may be exceeded. The block that began at 15:00 ends at 20:00, 240
    // minutes after 16:00.
    ClaudeUsage usage = figures({{at(10, 10), 100}, {at(12, 0), 20}, {at(15, 5), 300}}, at(16, 0));
    EXPECT_TRUE(usage.detected);
    EXPECT_EQ(usage.used5h, 300);
    EXPECT_EQ(usage.limit5h, 120);
    EXPECT_TRUE(usage.autoLimit);
    EXPECT_EQ(usage.pct, 250.0);
    EXPECT_EQ(usage.resetMin, 240);
    EXPECT_EQ(usage.today, 420);
    EXPECT_EQ(usage.week, 420);
}

TEST_F(ClaudeFigures, OnlyAFinishedBlockGivesZeroPercent) {
    // The block opened at 01:00 ended at 06:00. It still supplies the limit, so the percentage is
    // a real 0 rather than absent, while the reset time is absent because nothing runs.
    ClaudeUsage usage = figures({{at(1, 0), 500}}, at(16, 0));
    EXPECT_EQ(usage.used5h, 0);
    EXPECT_EQ(usage.limit5h, 500);
    EXPECT_EQ(usage.pct, 0.0);
    EXPECT_EQ(usage.resetMin, std::nullopt);
}

TEST_F(ClaudeFigures, OnlyARunningBlockHasNoEstimateYet) {
    // Without a finished block the estimated limit is 0, and a percentage of it would be a
    // division by zero, so it stays absent. The reset time depends only on the running block and
    // is known.
    ClaudeUsage usage = figures({{at(15, 5), 300}}, at(16, 0));
    EXPECT_EQ(usage.limit5h, 0);
    EXPECT_TRUE(usage.autoLimit);
    EXPECT_EQ(usage.pct, std::nullopt);
    EXPECT_EQ(usage.resetMin, 240);
}

TEST_F(ClaudeFigures, ConfiguredLimitIsUsedAndThePercentageCapped) {
    // 12,500,000 of 1,000,000 is 1250 %, which is capped at 999.
    ClaudeUsage usage = figures({{at(15, 5), 12'500'000}}, at(16, 0), 1'000'000);
    EXPECT_FALSE(usage.autoLimit);
    EXPECT_EQ(usage.limit5h, 1'000'000);
    EXPECT_EQ(usage.pct, 999.0);
}

TEST_F(ClaudeFigures, TodayAndWeekWindows) {
    // Yesterday 23:00, today 01:00, eight days ago.
    ClaudeUsage usage = figures({{at(-1, 0), 1}, {at(1, 0), 10}, {at(-8 * 24, 0), 100}}, at(16, 0));
    // Yesterday's 23:00 is outside today but only 17 hours old, so the week holds 10 + 1. The
    // oldest event lies more than 168 hours back and counts in neither.
    EXPECT_EQ(usage.today, 10);
    EXPECT_EQ(usage.week, 11);
}

class ClaudeScan : public UTCZone {
protected:
    // Scans the fixture tree into the shared `state`, then derives the figures from it. As `state`
    // outlives the call, read offsets, held events and counted message keys carry over to the next
    // scan, which the tests below rely on.
    ClaudeUsage scanNow() {
        scanClaude(state, home.path(), clock);
        return claudeUsage(state, UsageConfig{}, clock);
    }
    // Sums the events held, without a time limit, so a test can tell an event that was pruned from
    // one that merely fell out of a window.
    std::int64_t tokens() const { return tokensSince(state.events, std::numeric_limits<std::int64_t>::min()); }

    FixtureHome home;
    zent::ManualClock clock{at(16, 0)};
    ClaudeState state;
};

TEST_F(ClaudeScan, FixtureTreeWithMalformedAndDuplicateLines) {
    const std::string good = claudeLine(at(15, 10), 100, 10);
    home.put(".claude/projects/p1/s1.jsonl",
             good + good +  // lines without a message id and request id cannot be told apart: each counts
                 "not json at all \"usage\":{ broken\n" + R"({"type":"user","message":{"content":"hi"}})" "\n" +
                 "\xff\xfe binary \"usage\":{\"input_tokens\":3}}\n" + claudeLine(at(15, 20), 0));
    home.put(".claude/projects/p2/s2.jsonl", claudeLine(at(15, 30), 5));
    home.put(".claude/projects/p2/s2/subagents/agent-1.jsonl", claudeLine(at(15, 40), 1000));  // a sub-agent's log
    // Only the file's ending keeps this line out: the same text in the sub-agent's `.jsonl` above
    // counts.
    home.put(".claude/projects/p2/notes.txt", claudeLine(at(15, 40), 1000));

    ClaudeUsage usage = scanNow();
    EXPECT_TRUE(usage.detected);
    // The two identical lines give 110 each. The line with invalid bytes gives 3, because only its
    // usage object has to be readable; having no time stamp, it is dated to the scan at 16:00 and
    // falls in the same block as the rest.
    EXPECT_EQ(tokens(), 110 + 110 + 3 + 5 + 1000);
    EXPECT_EQ(usage.used5h, 1228);
}

TEST(ClaudeMessageKey, MessageIdWithRequestIdIdentifiesAReply) {
    const std::string line = testing::claudeReplyLine(at(15, 0), "msg_A", "req_A", 10);
    const auto key = claudeMessageKey(line);
    ASSERT_TRUE(key);
    EXPECT_EQ(claudeMessageKey(testing::claudeReplyLine(at(16, 0), "msg_A", "req_A", 999)), key)
        << "the same reply on another line, with other counts";
    EXPECT_NE(claudeMessageKey(testing::claudeReplyLine(at(15, 0), "msg_A", "req_B", 10)), key);
    EXPECT_NE(claudeMessageKey(testing::claudeReplyLine(at(15, 0), "msg_B", "req_A", 10)), key);

    // Both ids must stand in their own places, unescaped and not empty. An id inside `content`,
    // `toolUseResult` or quoted text does not qualify, nor does a line cut off before its closing
    // braces. Such a line gets no key and is therefore counted by itself, never merged with
    // another reply.
    const char* unidentified[] = {
        R"({"message":{"id":"msg_A","usage":{"input_tokens":1}}})",
        R"({"requestId":"req_A","message":{"usage":{"input_tokens":1}}})",
        R"({"requestId":"req_A","message":{"content":[{"id":"toolu_1"}],"usage":{"input_tokens":1}}})",
        R"({"toolUseResult":{"requestId":"req_A"},"message":{"id":"msg_A","usage":{"input_tokens":1}}})",
        R"({"requestId":"","message":{"id":"msg_A","usage":{"input_tokens":1}}})",
        R"({"requestId":"req_A","message":{"id":"msg_\"A","usage":{"input_tokens":1}}})",
        R"({"requestId":"req_A","message":"text","usage":{"input_tokens":1}})",
        R"({"text":"\"requestId\":\"req_A\"","message":{"id":"msg_A","usage":{"input_tokens":1}}})",
        R"({"requestId":"req_A","message":{"id":"msg_A","usage":{"input_tokens":1})",
    };
    for (const char* text : unidentified) EXPECT_FALSE(claudeMessageKey(text)) << text;
}

TEST_F(ClaudeScan, AReplyCountsOnceAcrossStreamedLinesResumedSessionsAndScans) {
    using testing::claudeReplyLine;
    const std::string replyA = claudeReplyLine(at(15, 0), "msg_A", "req_A", 6000, 7);
    const std::string replyB = claudeReplyLine(at(15, 5), "msg_B", "req_B", 100);
    // The tool writes reply A on three lines as it streams.
    home.put(".claude/projects/p/s1.jsonl", replyA + replyA + replyA + replyB);
    // A resumed session starts with a copy of the earlier lines, then goes on.
    home.put(".claude/projects/p/s2.jsonl", replyA + replyB + claudeReplyLine(at(15, 30), "msg_C", "req_C", 10));
    home.put(".claude/projects/p/s1/subagents/agent-7.jsonl", claudeReplyLine(at(15, 20), "msg_D", "req_D", 50));
    // Reply A is 6000 + 7 and counts once, though it appears on four lines in two files; B, C and
    // D add 100, 10 and 50, which makes 6167.
    EXPECT_EQ(scanNow().used5h, 6007 + 100 + 10 + 50);

    // Later scans remember what was counted.
    home.append(".claude/projects/p/s2.jsonl", replyA + claudeReplyLine(at(15, 40), "msg_E", "req_E", 5));
    ClaudeUsage usage = scanNow();
    EXPECT_EQ(usage.used5h, 6167 + 5);
    EXPECT_EQ(usage.today, 6172);
    EXPECT_EQ(usage.week, 6172);
    // One key for each of the replies A to E, however many lines repeated them.
    EXPECT_EQ(state.counted.size(), 5u);

    // The keys go with their events: what is kept stays bounded.
    clock.advance(keepMs + hourMs);
    scanNow();
    EXPECT_EQ(tokens(), 0);
    EXPECT_TRUE(state.counted.empty());
}

// A reply whose event has aged out holds back no later line with its ids, also before its key
// is cleared away.
TEST_F(ClaudeScan, AKeyOlderThanTheEventsKeptCountsAsGone) {
    using testing::claudeReplyLine;
    const std::string file = ".claude/projects/p/s.jsonl";
    // Ten minutes inside the 14 days kept. The 20 minutes added below carry the event ten minutes
    // past the limit.
    home.put(file, claudeReplyLine(clock.nowMs() - keepMs + 10 * minuteMs, "msg_A", "req_A", 7));
    EXPECT_EQ(tokens(), 0);
    scanNow();
    EXPECT_EQ(tokens(), 7);
    clock.advance(20 * minuteMs);
    home.append(file, claudeReplyLine(clock.nowMs(), "msg_A", "req_A", 5));
    scanNow();
    // The old 7 is pruned and the new 5 is counted in the same scan, although both lines carry the
    // same ids. If the expired key still blocked, the total would be 0.
    EXPECT_EQ(tokens(), 5);
}

TEST_F(ClaudeScan, AGrowingLogIsReadOnlyFromWhereItStopped) {
    const std::string file = ".claude/projects/p/s.jsonl";
    home.put(file, claudeLine(at(15, 10), 100));
    scanNow();
    // The first 30 bytes hold no line feed, so the reader must leave its offset at the start of
    // this line; otherwise the rest, added below, would arrive without its beginning.
    home.append(file, claudeLine(at(15, 20), 7).substr(0, 30));  // the tool is mid-write
    // The comma operator runs the scan before the total is read.
    EXPECT_EQ((scanNow(), tokens()), 100);
    home.append(file, claudeLine(at(15, 20), 7).substr(30));
    EXPECT_EQ((scanNow(), tokens()), 107);
    EXPECT_EQ((scanNow(), tokens()), 107) << "a scan without new bytes adds nothing";
}

TEST_F(ClaudeScan, ATruncatedLogIsReadAgainFromItsStart) {
    const std::string file = ".claude/projects/p/s.jsonl";
    home.put(file, claudeLine(at(15, 10), 100) + claudeLine(at(15, 11), 100));
    scanNow();
    // One line in place of two makes the file shorter than the stored offset, which is how the
    // reader notices the rewrite. The 200 tokens already read stay held, so the total becomes 200
    // + 1.
    home.put(file, claudeLine(at(15, 30), 1));
    scanNow();
    EXPECT_EQ(tokens(), 201);
}

TEST_F(ClaudeScan, OldFilesAreSkippedButHeldEventsKeepItDetected) {
    const std::string file = ".claude/projects/p/s.jsonl";
    home.put(file, claudeLine(at(15, 10), 100));
    // One millisecond beyond the 14 days: the file is skipped by its modification time, although
    // the event in it is recent.
    home.touch(file, clock.nowMs() - keepMs - 1);
    EXPECT_FALSE(scanNow().detected);

    home.touch(file, clock.nowMs());
    EXPECT_EQ(scanNow().used5h, 100);
    home.touch(file, clock.nowMs() - keepMs - 1);
    // The file is out of range again, but the event read a moment ago is still held and is enough
    // for `detected`.
    EXPECT_TRUE(scanNow().detected);
    EXPECT_FALSE(state.reader.offset((home / file).string())) << "the offset of a file out of range is dropped";

    // Events older than 14 days are pruned; seenAny keeps the tool detected.
    clock.advance(keepMs + hourMs);
    ClaudeUsage later = scanNow();
    EXPECT_EQ(tokens(), 0);
    EXPECT_TRUE(later.detected);
}

TEST_F(ClaudeScan, AMissingProjectsFolderPrunesNothing) {
    // The test creates no projects folder, so the scan must leave the state as it is. The event is
    // some 28 days old by then and would be dropped by a scan that prunes.
    state.events = {{at(1, 0), 9}};
    clock.advance(keepMs * 2);
    scanNow();
    EXPECT_EQ(tokens(), 9);
}

}  // namespace
}  // namespace vibeusage
