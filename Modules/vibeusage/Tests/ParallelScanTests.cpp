// Log files read side by side must give what reading them one after another gives.
#include "vibeusage/Core/ClaudeLogs.h"
#include "vibeusage/Core/CodexLogs.h"

#include "FixtureHome.h"

#include <gtest/gtest.h>

namespace vibeusage {
namespace {

using testing::at;
using testing::claudeLine;
using testing::claudeReplyLine;
using testing::codexLine;
using testing::FixtureHome;

// Sessions in several projects and sub-agent folders: replies streamed over several lines, the
// same reply copied into other files with other time stamps (resumed sessions, so which copy is
// read first decides the figures), lines without ids, and Codex totals with limits.
void writeTree(const FixtureHome& home, int round) {
    for (int f = 0; f < 24; ++f) {
        std::string lines;
        for (int i = 0; i < 40; ++i) {
            const int reply = (f * 7 + i) % 60;  // shared between files
            const std::string id = std::to_string(reply) + "-" + std::to_string(round);
            const std::string line =
                claudeReplyLine(at(8 + f % 7, i + round), "msg_" + id, "req_" + id, 10 + f * 40 + i, i % 3);
            lines += i % 5 == 0 ? line + line : line;
            if (i % 9 == 0) lines += claudeLine(at(9, f), f + i);
        }
        const std::string folder = f % 4 == 3 ? "/s" + std::to_string(f) + "/subagents" : "";
        home.append(".claude/projects/p" + std::to_string(f % 6) + folder + "/s" + std::to_string(f) + ".jsonl", lines);
    }
    for (int f = 0; f < 12; ++f) {
        std::string lines;
        for (int i = 0; i < 30; ++i)
            lines += codexLine(at(10 + f % 5, i), (round * 30 + i + 1) * (100 + f),
                               i % 7 == 0 ? R"({"primary":{"used_percent":)" + std::to_string(f + i) +
                                                R"(,"resets_in_seconds":600}})"
                                          : "");
        home.append(".codex/sessions/2025/01/" + std::to_string(10 + f % 3) + "/r" + std::to_string(f) + ".jsonl", lines);
    }
}

TEST(ParallelScan, SideBySideReadsEqualAFileByFileScan) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    FixtureHome home;
    const zent::ManualClock clock(at(16, 0));
    ClaudeState claudeSerial, claudeParallel;
    CodexState codexSerial, codexParallel;
    claudeSerial.reader.setParallelism(1, 1);
    codexSerial.reader.setParallelism(1, 1);
    // Every file on its own thread's turn, however small.
    claudeParallel.reader.setParallelism(4, 1);
    codexParallel.reader.setParallelism(4, 1);

    for (int round = 0; round < 2; ++round) {
        writeTree(home, round);
        scanClaude(claudeSerial, home.path(), clock);
        scanClaude(claudeParallel, home.path(), clock);
        scanCodex(codexSerial, home.path(), clock);
        scanCodex(codexParallel, home.path(), clock);

        ASSERT_GT(claudeSerial.events.size(), 150u);
        EXPECT_EQ(claudeParallel.events, claudeSerial.events) << "round " << round;
        EXPECT_EQ(claudeParallel.counted, claudeSerial.counted) << "round " << round;
        EXPECT_EQ(codexParallel.events, codexSerial.events) << "round " << round;
        EXPECT_EQ(codexParallel.last, codexSerial.last) << "round " << round;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
            if (entry.is_regular_file()) {
                const std::string path = entry.path().string();
                EXPECT_EQ(claudeParallel.reader.offset(path), claudeSerial.reader.offset(path)) << path;
                EXPECT_EQ(codexParallel.reader.offset(path), codexSerial.reader.offset(path)) << path;
            }
        const UsageConfig config;
        EXPECT_EQ(claudeUsage(claudeParallel, config, clock), claudeUsage(claudeSerial, config, clock));
        EXPECT_EQ(codexUsage(codexParallel, clock), codexUsage(codexSerial, clock));
    }
}

}  // namespace
}  // namespace vibeusage
