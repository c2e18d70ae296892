// The backend program driven through the test host, with $HOME pointing at a fixture tree.
#include "vibeusage/Shared/UsageTypes.h"

#include "FixtureHome.h"
#include "ShellTestHost/FakeShell.h"

#include "ZentTesting/ProcessThreads.h"
#include "ZentTesting/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace vibeusage {
namespace {

using namespace std::chrono_literals;
using testing::claudeLine;
using testing::codexLine;
using testing::FixtureHome;
using testing::wallNowMs;
using zent::JSONValue;
using zent::shell::FakeShell;

class UsageBackend : public ::testing::Test {
protected:
    void launch() {
        FakeShell::Options options;
        options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-vibeusage";
        options.dataDir = data.path();
        options.environment = {{"HOME", home.path().string()}, {"TZ", "UTC"}};
        options.scripts = scripts;
        shell = std::make_unique<FakeShell>(std::move(options));
        // The first pass runs at start; tests begin once it is over.
        ASSERT_TRUE(shell->waitForEmits("changed", 1, 10s));
    }
    UsageSnapshot refresh() { return zent::decode<UsageSnapshot>(shell->request("usage.refresh")); }
    UsageSnapshot snapshot() { return zent::decode<UsageSnapshot>(shell->request("usage.snapshot")); }
    std::vector<std::string> notificationTitles() const {
        std::vector<std::string> titles;
        for (const zent::Frame& frame : shell->calls("host.notify"))
            titles.push_back(*frame.params->get("title")->stringValue());
        return titles;
    }

    FixtureHome data, home;
    std::map<std::string, FakeShell::Script> scripts;
    std::unique_ptr<FakeShell> shell;
};

TEST_F(UsageBackend, SnapshotAndRefreshReadTheFixtureLogs) {
    const std::int64_t now = wallNowMs();
    home.put(".claude/projects/-home-me-app/session.jsonl", claudeLine(now - 120'000, 1000, 200) + "garbage\n");
    home.put(".codex/sessions/2025/01/15/rollout.jsonl",
             codexLine(now, 4000, R"({"primary":{"used_percent":12.5,"resets_in_seconds":7260}})"));
    launch();

    UsageSnapshot snapshot = zent::decode<UsageSnapshot>(shell->request("usage.snapshot"));
    EXPECT_GT(snapshot.updatedAt, 0);
    EXPECT_TRUE(snapshot.claude.detected);
    EXPECT_EQ(snapshot.claude.used5h, 1200);
    EXPECT_EQ(snapshot.claude.week, 1200);
    EXPECT_TRUE(snapshot.codex.native);
    EXPECT_EQ(snapshot.codex.pct, 12.5);
    EXPECT_EQ(snapshot.codex.resetMin, 120);
    EXPECT_EQ(snapshot.codex.weekTokens, 4000);
    EXPECT_EQ(snapshot.config, UsageConfig{});

    // The log grows between scans, the last line still being written.
    home.append(".claude/projects/-home-me-app/session.jsonl", claudeLine(now - 1000, 34) + "{\"usage\":{\"input_tok");
    snapshot = refresh();
    EXPECT_EQ(snapshot.claude.used5h, 1234);
    EXPECT_GE(shell->emits("changed").size(), 2u);
}

TEST_F(UsageBackend, SetConfigClampsAndRefusesBadParams) {
    launch();
    auto config = zent::decode<UsageConfig>(shell->request("usage.setConfig", JSONValue::object({{"threshold", 20}})));
    EXPECT_EQ(config, (UsageConfig{50, true, 0}));
    EXPECT_EQ(zent::decode<UsageSnapshot>(shell->request("usage.snapshot")).config.threshold, 50);
    EXPECT_TRUE(std::filesystem::exists(data / "config.json"));

    // A wrong kind and missing params alike are refused before anything changes.
    for (JSONValue params : {JSONValue::object({{"threshold", "high"}}), JSONValue(), JSONValue::array({})}) {
        try {
            shell->request("usage.setConfig", params);
            ADD_FAILURE() << "accepted " << params.compactString();
        } catch (const zent::RPCError& error) {
            EXPECT_EQ(error.code, -32602);
            EXPECT_THAT(error.message, ::testing::StartsWith("参数无法解析:"));
        }
    }
    EXPECT_EQ(zent::decode<UsageSnapshot>(shell->request("usage.snapshot")).config.threshold, 50);
}

TEST_F(UsageBackend, ThresholdNotificationComesBeforeTheRefreshAnswer) {
    auto notifyAnswered = std::make_shared<std::atomic<bool>>(false);
    scripts["host.notify"] = [notifyAnswered](const JSONValue&) -> std::optional<JSONValue> {
        std::this_thread::sleep_for(400ms);  // a slow shell
        *notifyAnswered = true;
        return JSONValue();
    };
    launch();
    const std::int64_t now = wallNowMs();
    home.put(".codex/sessions/a.jsonl", codexLine(now, 10,
                                                  R"({"primary":{"used_percent":91.5,"resets_in_seconds":5460},)"
                                                  R"("secondary":{"used_percent":40,"resets_in_seconds":86400}})"));
    const std::size_t changedBefore = shell->emits("changed").size();
    refresh();
    EXPECT_TRUE(*notifyAnswered) << "the refresh waits for the shell to take the notification";
    EXPECT_THAT(notificationTitles(), ::testing::ElementsAre("Codex 用量已达 92%"));
    EXPECT_EQ(*shell->calls("host.notify")[0].params->get("body"), JSONValue("5 小时限额窗口,约 2 小时 后重置"));
    EXPECT_EQ(shell->emits("changed").size(), changedBefore + 1) << "the scan's event precedes its answer";

    // Still above: silent. Notifications off, then far below and back up: silent too.
    refresh();
    shell->request("usage.setConfig", JSONValue::object({{"notify", false}}));
    home.append(".codex/sessions/a.jsonl", codexLine(now, 11, R"({"primary":{"used_percent":5}})"));
    refresh();
    EXPECT_EQ(notificationTitles().size(), 1u);
}

TEST_F(UsageBackend, WakeScansAndSettingsChangedDoesNothing) {
    launch();
    const std::size_t before = shell->emits("changed").size();
    EXPECT_EQ(shell->request("mod.settingsChanged"), JSONValue());
    EXPECT_EQ(shell->request("mod.wake"), JSONValue());
    EXPECT_TRUE(shell->waitForEmits("changed", before + 1, 5s));
    try {
        shell->request("usage.nothing");
        FAIL();
    } catch (const zent::RPCError& error) {
        EXPECT_EQ(error.code, -32601);
    }
}

// The log folders are watched: a reply added to a session, a session in a project folder made
// after the start, and the first Codex log all show without a refresh, well before the pass
// that runs every 45 s while figures are held.
TEST_F(UsageBackend, NewLogLinesAndFoldersShowWithoutARefresh) {
    const std::int64_t now = wallNowMs();
    home.put(".claude/projects/-home-me-app/session.jsonl", claudeLine(now - 120'000, 1000));
    launch();
    ASSERT_EQ(snapshot().claude.used5h, 1000);

    home.append(".claude/projects/-home-me-app/session.jsonl", claudeLine(now - 60'000, 200));
    home.put(".claude/projects/-home-me-new/session.jsonl", claudeLine(now - 30'000, 34));
    home.put(".codex/sessions/2025/01/15/rollout.jsonl", codexLine(now - 10'000, 500));
    UsageSnapshot seen;
    EXPECT_TRUE(zent::testing::waitUntil(
        [&] {
            seen = snapshot();
            return seen.claude.used5h == 1234 && seen.codex.weekTokens == 500;
        },
        30s))
        << "claude " << seen.claude.used5h << ", codex " << seen.codex.weekTokens;
}

// At rest the backend keeps the runtime's main thread and reader only: its own scans, timed or
// woken by the log folders, run on the main thread's wait.
TEST_F(UsageBackend, AtRestOnlyTheMainThreadAndTheReaderRemain) {
    home.put(".claude/projects/-home-me-app/session.jsonl", claudeLine(wallNowMs() - 60'000, 1000));
    launch();
    const pid_t pid = shell->backend().pid();
    EXPECT_TRUE(zent::testing::waitUntil([&] { return zent::testing::threadCount(pid) <= 2; }, 30s))
        << zent::testing::threadCount(pid) << " threads";
}

}  // namespace
}  // namespace vibeusage
