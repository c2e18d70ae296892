// Codex CLI figures from fixture session trees: running totals, native rate limits, estimates.
#include "vibeusage/Core/CodexLogs.h"
#include "vibeusage/Core/ISOTime.h"
#include "vibeusage/Core/UsageConstants.h"

#include "FixtureHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vibeusage {
namespace {

using ::testing::ElementsAre;
using testing::codexLine;
using testing::FixtureHome;

using testing::at;

// Feeds fixture JSONL session files through scanCodex and codexUsage, with the clock fixed at
// 16:00 UTC on the fixture day. Tests append lines, call scanNow, then check either the returned
// figures or the state behind them: the token events and the last entry kept for a file. State
// carries over between scans within a test, so a second scanNow shows what appended lines add to
// totals already read. Each test starts with its own empty home and state.
class CodexScan : public ::testing::Test {
protected:
    // tzset makes the C library read TZ again, so local-time conversions agree with the UTC times
    // built by at().
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    CodexUsage scanNow() {
        scanCodex(state, home.path(), clock);
        return codexUsage(state, clock);
    }
    // Entries are keyed by the file's full path, not by the path relative to the sessions folder.
    const CodexLast& last(const std::string& relative) {
        return state.last.at((home / (".codex/sessions/" + relative)).string());
    }
    std::vector<std::int64_t> eventTokens() const {
        std::vector<std::int64_t> out;
        for (const Ev& event : state.events) out.push_back(event.tokens);
        return out;
    }
    // Appends, so repeated calls for one file make it grow as a live session log would.
    void put(const std::string& relative, const std::string& lines) { home.append(".codex/sessions/" + relative, lines); }

    FixtureHome home;
    zent::ManualClock clock{at(16, 0)};
    CodexState state;
};

TEST_F(CodexScan, RunningTotalsBecomeDifferences) {
    put("2025/01/15/a.jsonl", codexLine(at(15, 0), 1000) + codexLine(at(15, 1), 1500));
    scanNow();
    // The total falls to 1200, repeats, then reaches 1600. Only the rise above the earlier 1500
    // counts, giving 100; measuring from 1200 would give 400 and count tokens twice.
    put("2025/01/15/a.jsonl", codexLine(at(15, 2), 1200) + codexLine(at(15, 3), 1200) + codexLine(at(15, 4), 1600));
    CodexUsage usage = scanNow();
    EXPECT_THAT(eventTokens(), ElementsAre(1000, 500, 100));
    EXPECT_EQ(last("2025/01/15/a.jsonl").total, 1600);
    EXPECT_EQ(last("2025/01/15/a.jsonl").ts, at(15, 4));
    EXPECT_TRUE(usage.detected);
    EXPECT_EQ(usage.todayTokens, 1600);
    EXPECT_EQ(usage.weekTokens, 1600);
}

TEST_F(CodexScan, NativeRateLimitsAreTakenAsReported) {
    put("a.jsonl", codexLine(at(16, 0), 5000,
                             R"({"primary":{"used_percent":42.5,"resets_in_seconds":3599},)"
                             R"("secondary":{"used_percent":10,"resets_in_seconds":59}})"));
    CodexUsage usage = scanNow();
    EXPECT_TRUE(usage.native);
    EXPECT_EQ(usage.pct, 42.5);
    // The line is dated at the clock's own time, so nothing has elapsed: 3599 seconds round down
    // to 59 minutes, and the 59 seconds below become 0.
    EXPECT_EQ(usage.resetMin, 59);
    EXPECT_EQ(usage.weekPct, 10.0);
    EXPECT_EQ(usage.weekResetMin, 0) << "no lower bound of 1 for native minutes";
    EXPECT_EQ(usage.limit5h, 0);
    EXPECT_EQ(usage.used5h, 5000);
}

TEST_F(CodexScan, LaterLinesKeepOrReplaceTheRateLimits) {
    put("a.jsonl", codexLine(at(15, 0), 1, R"({"primary":{"used_percent":42.5,"resets_in_seconds":600}})"));
    put("a.jsonl", codexLine(at(15, 1), 2));
    scanNow();
    EXPECT_EQ(last("a.jsonl").primaryPct, 42.5) << "a line without rate_limits keeps the earlier figures";
    // 600 seconds after the line that carried the limits, 15:00, not after the later line or the
    // scan.
    EXPECT_EQ(last("a.jsonl").primaryResetAt, at(15, 10));

    put("a.jsonl", codexLine(at(15, 2), 3, R"({"primary":{"used_percent":50}})"));
    scanNow();
    EXPECT_EQ(last("a.jsonl").primaryPct, 50.0);
    // A window that does carry used_percent replaces the earlier one whole, so the old 15:10 reset
    // must not survive beside the new 50%.
    EXPECT_EQ(last("a.jsonl").primaryResetAt, std::nullopt);

    put("a.jsonl", codexLine(at(15, 3), 4, R"({"primary":{"resets_in_seconds":60},"secondary":"x"})"));
    scanNow();
    EXPECT_EQ(last("a.jsonl").primaryPct, 50.0) << "a window without used_percent changes nothing";
    EXPECT_EQ(last("a.jsonl").weeklyPct, std::nullopt);
}

TEST_F(CodexScan, TheLatestFileDecidesBetweenNativeAndEstimate) {
    // The native figures would still hold; the later file without them decides.
    put("native.jsonl", codexLine(at(10, 0), 100, R"({"primary":{"used_percent":80,"resets_in_seconds":36000}})"));
    // The first file's window runs from 10:00 for 36000 seconds, to 20:00, so it is still open at
    // 16:00. This line is five minutes newer and wins, while the tokens of both files still add up
    // to 150.
    put("plain.jsonl", codexLine(at(10, 5), 50));
    CodexUsage usage = scanNow();
    EXPECT_FALSE(usage.native);
    EXPECT_EQ(usage.weekPct, std::nullopt);
    // One block 10:00-15:00 holding both, finished by 16:00: it is the peak, nothing runs.
    EXPECT_EQ(usage.limit5h, 150);
    EXPECT_EQ(usage.pct, 0.0);
    EXPECT_EQ(usage.resetMin, std::nullopt);
}

TEST_F(CodexScan, ReportedPercentagesHoldOnlyUntilTheirWindowResets) {
    // resets_at is given in seconds, while at() returns milliseconds.
    const std::int64_t in10Min = (at(16, 10)) / 1000;
    struct Case {
        const char* name;
        std::int64_t lineAt;
        std::string limits;
        bool native;
        std::optional<std::int64_t> resetMin;
        std::optional<double> weekPct;
        std::optional<std::int64_t> weekResetMin;
    };
    // With the clock at 16:00, a line from 15:50 with 3600 seconds left resets at 16:50, hence 50
    // minutes; its 86400 seconds end at 15:50 the next day, hence 1430. From 9:00 the short window
    // ended at 9:10, but the weekly one has 17 hours left, or 1020 minutes. Without a reset time,
    // a 10:00 line expires after five hours at 15:00, whereas one from 12:00 holds until 17:00.
    const Case cases[] = {
        {"minutes count down from the line's time", at(15, 50),
         R"({"primary":{"used_percent":95,"resets_in_seconds":3600},"secondary":{"used_percent":30,"resets_in_seconds":86400}})",
         true, 50, 30.0, 1430},
        {"a window that reset two days ago says nothing", at(16, 0) - 48 * hourMs,
         R"({"primary":{"used_percent":95,"resets_in_seconds":600},"secondary":{"used_percent":30,"resets_in_seconds":86400}})",
         false, std::nullopt, std::nullopt, std::nullopt},
        {"the weekly window outlives the 5-hour one", at(9, 0),
         R"({"primary":{"used_percent":95,"resets_in_seconds":600},"secondary":{"used_percent":30,"resets_in_seconds":86400}})",
         false, std::nullopt, 30.0, 1020},
        {"resets_at in seconds since 1970", at(15, 0),
         R"({"primary":{"used_percent":95,"resets_at":)" + std::to_string(in10Min) + "}}", true, 10, std::nullopt,
         std::nullopt},
        {"resets_at as a time stamp", at(15, 0), R"({"primary":{"used_percent":95,"resets_at":"2025-01-15T16:20:00Z"}})",
         true, 20, std::nullopt, std::nullopt},
        {"no reset time: at most one window long", at(10, 0), R"({"primary":{"used_percent":95}})", false, std::nullopt,
         std::nullopt, std::nullopt},
        {"no reset time, still inside one window", at(12, 0), R"({"primary":{"used_percent":95}})", true, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new home and state for each case keep an earlier case's events and limits out of the
        // result.
        FixtureHome fresh;
        CodexState each;
        fresh.put(".codex/sessions/a.jsonl", codexLine(c.lineAt, 5000, c.limits));
        scanCodex(each, fresh.path(), clock);
        const CodexUsage usage = codexUsage(each, clock);
        EXPECT_EQ(usage.native, c.native) << c.name;
        EXPECT_EQ(usage.pct.has_value() && *usage.pct == 95, c.native) << c.name;
        // Otherwise the reset minutes come from the estimate, which the table does not describe.
        if (c.native) {
            EXPECT_EQ(usage.resetMin, c.resetMin) << c.name;
        }
        EXPECT_EQ(usage.weekPct, c.weekPct) << c.name;
        EXPECT_EQ(usage.weekResetMin, c.weekResetMin) << c.name;
    }
}

TEST_F(CodexScan, EstimateWithoutAFinishedBlock) {
    put("a.jsonl", codexLine(at(15, 30), 700));
    CodexUsage usage = scanNow();
    EXPECT_FALSE(usage.native);
    EXPECT_EQ(usage.limit5h, 0);
    EXPECT_EQ(usage.pct, std::nullopt);
    // The block starts on the full hour, 15:00, and ends at 20:00, 240 minutes away; counting from
    // the event at 15:30 would give 270.
    EXPECT_EQ(usage.resetMin, 240);
    EXPECT_EQ(usage.used5h, 700);
}

TEST_F(CodexScan, EventObjectComesFromThePayloadOrTheTopLevel) {
    // The first three lines take the event from the payload, from the top level when the payload
    // is only text, and from nowhere when the payload has another type. The fourth drops its
    // fraction, so 45 less 30 gives 15. The last two contain the word token_count but are not JSON
    // objects, and must be skipped without ending the scan.
    put("a.jsonl",
        R"({"timestamp":"2025-01-15T15:00:00Z","type":"event_msg","payload":{"type":"token_count","total_token_usage":{"total_tokens":10}}})" "\n"
        R"({"timestamp":"2025-01-15T15:01:00Z","type":"token_count","payload":"text","info":{"total_token_usage":{"total_tokens":30}}})" "\n"
        R"({"timestamp":"2025-01-15T15:02:00Z","type":"event_msg","payload":{"type":"other","token_count":1}})" "\n"
        R"({"type":"token_count","info":{"total_token_usage":{"total_tokens":45.9}}})" "\n"
        "token_count but not json\n"
        R"(["token_count"])" "\n");
    scanNow();
    EXPECT_THAT(eventTokens(), ElementsAre(10, 20, 15));
    EXPECT_EQ(state.events.back().ts, clock.nowMs()) << "a line without a time stamp is dated when read";
}

TEST_F(CodexScan, DuplicatedLinesAddNothing) {
    const std::string line = codexLine(at(15, 0), 900);
    put("a.jsonl", line + line + line);
    // The repeats differ from the running total by zero, and a zero difference makes no event.
    scanNow();
    EXPECT_THAT(eventTokens(), ElementsAre(900));
}

TEST_F(CodexScan, FilesOutOfTheWeekAreForgottenButTheirEventsHeld) {
    put("a.jsonl", codexLine(at(15, 0), 900));
    scanNow();
    // One millisecond past the week; the file's modification time decides here, not the 15:00
    // stamp inside it.
    home.touch(".codex/sessions/a.jsonl", clock.nowMs() - weekMs - 1);
    CodexUsage usage = scanNow();
    EXPECT_FALSE(usage.detected);
    EXPECT_TRUE(state.last.empty());
    EXPECT_THAT(eventTokens(), ElementsAre(900));

    // Back in range, it is read from its start and its whole total counts again.
    home.touch(".codex/sessions/a.jsonl", clock.nowMs());
    scanNow();
    EXPECT_THAT(eventTokens(), ElementsAre(900, 900));
}

TEST_F(CodexScan, NoSessionsFolderIsNotDetected) {
    // With no sessions folder the result equals a default-constructed CodexUsage in every compared
    // field.
    EXPECT_EQ(scanNow(), CodexUsage{});
}

TEST_F(CodexScan, AbsurdTotalsDoNotStopTheScan) {
    // The first total is close to the largest 64-bit integer and the second lies far beyond it,
    // where a plain conversion from double is undefined in C++. The week's sum must still come out
    // positive rather than wrap round.
    put("a.jsonl", codexLine(at(15, 0), 9'000'000'000'000'000'000LL) +
                       R"({"type":"token_count","info":{"total_token_usage":{"total_tokens":1e300}}})" "\n");
    CodexUsage usage = scanNow();
    EXPECT_TRUE(usage.detected);
    EXPECT_GT(usage.weekTokens, 0);
}

}  // namespace
}  // namespace vibeusage
