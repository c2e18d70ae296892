// The engine over a realistic log tree: replies streamed on several lines, a resumed session,
// a sub-agent's log, a FIFO, a line of a GiB that never ended, and a Codex limit that has
// long reset. A test binary of its own, so that its peak memory is the reader's alone.
#include "vibeusage/Core/Engine.h"
#include "vibeusage/Core/ISOTime.h"
#include "vibeusage/Core/UsageConstants.h"

#include "FixtureHome.h"

#include "ZentTesting/RecordingShellOutlet.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace vibeusage {
namespace {

using namespace std::chrono_literals;
using testing::codexLine;
using testing::FixtureHome;
using zent::testing::RecordingShellOutlet;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    Engine& engine() {
        if (!engine_) engine_ = std::make_unique<Engine>(outlet, data.path(), home.path(), clock);
        return *engine_;
    }

    FixtureHome data, home;
    zent::ManualClock clock{*isoMs("2025-01-15T16:00:00Z")};
    RecordingShellOutlet outlet;
    std::unique_ptr<Engine> engine_;
};

// A log that the tool left with a line it never finished, here one GiB without a line feed,
// then more entries. The file is sparse: its hole reads as zeros.
void writeWithHugeLine(const std::filesystem::path& file, const std::string& before, const std::string& after) {
    std::filesystem::create_directories(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, before.data(), before.size()), static_cast<ssize_t>(before.size()));
    const std::string rest = "\n" + after;
    ASSERT_EQ(::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(before.size() + (1LL << 30))),
              static_cast<ssize_t>(rest.size()));
    ::close(fd);
}

TEST_F(EngineTest, ARealisticTreeGivesEachMessageOnceAndNoStaleLimits) {
    using testing::claudeReplyLine;
    const std::int64_t now = clock.nowMs();  // 16:00
    const std::string replyA = claudeReplyLine(now - 60 * 60'000, "msg_A", "req_A", 6000, 7);
    const std::string replyB = claudeReplyLine(now - 55 * 60'000, "msg_B", "req_B", 100);
    // Reply A streamed on three lines, then B; a line that never ended; then F.
    writeWithHugeLine(home / ".claude/projects/p/s1.jsonl", replyA + replyA + replyA + replyB,
                      claudeReplyLine(now - 15 * 60'000, "msg_F", "req_F", 20));
    // A resumed session: copies of A and B, then C.
    home.put(".claude/projects/p/s2.jsonl", replyA + replyB + claudeReplyLine(now - 30 * 60'000, "msg_C", "req_C", 10));
    home.put(".claude/projects/p/s1/subagents/agent-1.jsonl", claudeReplyLine(now - 40 * 60'000, "msg_D", "req_D", 50));
    // Yesterday's block, long finished: the estimated limit.
    home.put(".claude/projects/q/old.jsonl", claudeReplyLine(now - 30 * hourMs, "msg_G", "req_G", 1000));
    ASSERT_EQ(::mkfifo((home / ".claude/projects/p/pipe.jsonl").c_str(), 0600), 0);
    // Codex reported 95 % of a window that reset at 10:10: it says nothing about the window now.
    home.put(".codex/sessions/2025/01/15/r.jsonl",
             codexLine(now - 6 * hourMs, 3000, R"({"primary":{"used_percent":95,"resets_in_seconds":600}})"));

    auto scanning = std::async(std::launch::async, [this] { engine().scan(); });
    ASSERT_EQ(scanning.wait_for(60s), std::future_status::ready) << "the FIFO must not block the scan";
    scanning.get();

    const UsageSnapshot snap = engine().latest();
    EXPECT_EQ(snap.claude.used5h, 6007 + 100 + 10 + 50 + 20);
    EXPECT_EQ(snap.claude.today, 6187);
    EXPECT_EQ(snap.claude.week, 7187);
    EXPECT_EQ(snap.claude.limit5h, 1000);
    EXPECT_TRUE(snap.claude.autoLimit);
    EXPECT_DOUBLE_EQ(*snap.claude.pct, 618.7);
    EXPECT_EQ(snap.claude.resetMin, 240);

    EXPECT_TRUE(snap.codex.detected);
    EXPECT_FALSE(snap.codex.native);
    EXPECT_EQ(snap.codex.pct, 0.0) << "the estimate from the finished block";
    EXPECT_EQ(snap.codex.weekPct, std::nullopt);
    for (const std::string& event : outlet.events()) EXPECT_EQ(event.find("Codex"), std::string::npos) << event;

#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer its shadow memory and quarantine dwarf the figure being checked.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak RSS in KiB";
#endif
    EXPECT_EQ(outlet.logs().size(), 1u) << "one line about the skipped line";

    // The unfinished line is passed over once, not read again at every scan.
    home.append(".claude/projects/p/s1.jsonl", claudeReplyLine(now - 60'000, "msg_H", "req_H", 3));
    engine().scan();
    EXPECT_EQ(engine().latest().claude.used5h, 6190);
    EXPECT_EQ(outlet.logs().size(), 1u);
}

}  // namespace
}  // namespace vibeusage
