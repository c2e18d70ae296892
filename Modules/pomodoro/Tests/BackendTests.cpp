// The backend program driven through the test host, as the shell drives it.
#include "pomodoro/Shared/PomoTypes.h"

#include "ShellTestHost/FakeShell.h"
#include "TempFolder.h"

#include "ZentTesting/DeadProcess.h"
#include "ZentTesting/MappedLibraries.h"
#include "ZentTesting/ProcessThreads.h"
#include "ZentTesting/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <regex>

namespace pomodoro {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;
using zent::shell::FakeShell;

// Runs the built backend as its own process on the given folder. Files a test wants loaded go into
// the folder first, and a second call on the same folder stands for a restart. Callers declare the
// folder before the shell, so the shell is destroyed before the data it uses. A script replaces
// the usual answer to the named shell method.
std::unique_ptr<FakeShell> launch(const testing::TempFolder& folder, std::map<std::string, FakeShell::Script> scripts = {}) {
    FakeShell::Options options;
    options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-pomodoro";
    options.dataDir = folder.path();
    options.scripts = std::move(scripts);
    return std::make_unique<FakeShell>(std::move(options));
}

// The backend runs on the system clock and is handed no manual one, so times put into its files
// must be real epoch milliseconds.
std::int64_t wallNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Keeps the order of the pushes: front() is the text from start-up, back() the latest one.
std::vector<std::string> trayTexts(const FakeShell& shell) {
    std::vector<std::string> texts;
    for (const zent::Frame& frame : shell.calls("host.tray.push")) {
        EXPECT_EQ(*frame.params->get("mode")->stringValue(), "pomodoro");
        texts.push_back(*frame.params->get("text")->stringValue());
    }
    return texts;
}

// A focus of 25 minutes stored as running. Because paused is false, the countdown comes from
// endsAt and the stored 1500000 ms plays no part: with endsAt ten minutes ahead the tray shows
// 10:00, not 25:00.
std::string runningTask(std::int64_t endsAt, const std::string& reminder = "both") {
    return "{\"label\": \"读书\", \"mode\": \"single\", \"workMin\": 25, \"restMin\": 5, \"rounds\": 1, \"reminder\": \"" +
           reminder + "\", \"round\": 1, \"phase\": \"work\", \"paused\": false, \"endsAt\": " + std::to_string(endsAt) +
           ", \"remainingMs\": 1500000, \"startedAt\": 1, \"doneRounds\": 0}";
}

TEST(PomodoroBackend, StartTakesAnEmptyObjectButNotMissingParameters) {
    testing::TempFolder folder;
    folder.put("config.json", R"({"workMin": 30})");
    auto shell = launch(folder);

    // An empty object leaves the settings to the defaults: config.json gives 30 minutes, so the
    // phase is 30 * 60'000 = 1'800'000 ms, and what the file omits falls back to built-in values.
    auto snap = zent::decode<PomoSnapshot>(shell->request("pomo.start", JSONValue(zent::JSONObject())));
    EXPECT_TRUE(snap.active);
    EXPECT_EQ(snap.label, "专注");
    EXPECT_EQ(snap.mode, "single");
    EXPECT_EQ(snap.rounds, 1);
    EXPECT_EQ(snap.phaseTotalMs, 30 * 60'000);
    EXPECT_TRUE(shell->waitForEmits("changed", 1, 5s));
    EXPECT_TRUE(folder.has("task.json"));

    try {
        // A default JSONValue is null. It is refused with the JSON-RPC code for invalid
        // parameters, although the empty object above was accepted.
        shell->request("pomo.start", JSONValue());
        FAIL() << "start without parameters was accepted";
    } catch (const zent::RPCError& error) {
        EXPECT_EQ(error.code, -32602);
        EXPECT_THAT(error.message, ::testing::StartsWith("参数无法解析:"));
    }
    // The refused call changed nothing.
    EXPECT_EQ(zent::decode<PomoSnapshot>(shell->request("pomo.snapshot")), snap);
}

TEST(PomodoroBackend, TheTrayShowsTheStateRightAfterStartUp) {
    testing::TempFolder idle;
    auto shell = launch(idle);
    // The push comes unasked, so there is no answer to synchronise on; reading the texts earlier
    // could find none.
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 1, 5s));
    EXPECT_EQ(trayTexts(*shell).front(), "🍅");

    testing::TempFolder running;
    running.put("task.json", runningTask(wallNowMs() + 10 * 60'000));
    auto second = launch(running);
    ASSERT_TRUE(second->waitForCalls("host.tray.push", 1, 5s));
    // Remaining time is rounded up to whole seconds, so 10:00 is right at first; the second
    // alternative allows for a start-up of about ten seconds.
    EXPECT_THAT(trayTexts(*second).front(), ::testing::MatchesRegex("🍅 (10:00|09:5[0-9])"));
}

TEST(PomodoroBackend, ARunningTimerSurvivesARestartOfTheProcess) {
    testing::TempFolder folder;
    auto first = launch(folder);
    JSONValue params = JSONValue::object({{"workMin", 5}, {"label", "写作"}});
    auto started = zent::decode<PomoSnapshot>(first->request("pomo.start", params));
    // SIGKILL leaves no chance to save on the way out, so the run must already be on disk when
    // start is answered. Waiting for the exit keeps two backends from sharing the folder.
    first->backend().signal(SIGKILL);
    ASSERT_TRUE(first->backend().waitExit(5s));
    first.reset();

    auto second = launch(folder);
    auto snap = zent::decode<PomoSnapshot>(second->request("pomo.snapshot"));
    // Equal although time has passed: a snapshot carries endsAt and the stored remainder, not a
    // live countdown.
    EXPECT_EQ(snap, started);
    ASSERT_TRUE(second->waitForCalls("host.tray.push", 1, 5s));
    EXPECT_THAT(trayTexts(*second).front(), ::testing::MatchesRegex("🍅 0[45]:[0-5][0-9]"));
}

TEST(PomodoroBackend, HistoryRecordsStoppedRunsAndClearingSaysNothing) {
    testing::TempFolder folder;
    auto shell = launch(folder);
    shell->request("pomo.start", JSONValue::object({{"label", "读书"}}));
    shell->request("pomo.stop");

    auto history = zent::decode<PomoHistory>(shell->request("pomo.history", JSONValue()));
    ASSERT_EQ(history.items.size(), 1u);
    EXPECT_EQ(history.items[0].label, "读书");
    EXPECT_EQ(history.items[0].outcome, "stopped");
    EXPECT_FALSE(folder.has("task.json"));

    // The events of start and stop must both be in before counting; a late one would be taken for
    // an event of clearHistory.
    ASSERT_TRUE(shell->waitForEmits("changed", 2, 5s));
    const std::size_t emitted = shell->calls("host.emit").size();
    JSONValue cleared = shell->request("pomo.clearHistory");
    // The answer wraps the list in an object, while history.json holds the bare array.
    EXPECT_EQ(cleared, JSONValue::object({{"items", JSONValue(JSONValue::Array{})}}));
    EXPECT_EQ(shell->request("pomo.history"), cleared);
    EXPECT_EQ(JSONValue::parse(folder.read("history.json")), JSONValue(JSONValue::Array{}));
    // An event of clearHistory would have been written before its answer.
    EXPECT_EQ(shell->calls("host.emit").size(), emitted);
}

TEST(PomodoroBackend, SetDefaultsPatchesOnlyTheGivenKey) {
    testing::TempFolder folder;
    auto shell = launch(folder);
    auto snap = zent::decode<PomoSnapshot>(shell->request("pomo.setDefaults", JSONValue::object({{"rounds", 6}})));
    // The patch names rounds alone, so the other values stay at their built-in ones, and the
    // merged record is what config.json receives.
    EXPECT_EQ(snap.config, (PomoConfig{25, 5, 6, "both", true}));
    EXPECT_FALSE(snap.active);
    EXPECT_EQ(zent::decodeJSON<PomoConfig>(folder.read("config.json")), snap.config);

    // Rounds are left out so that the new default shows. The mode must be multi, since a single
    // run has one round whatever the default says.
    snap = zent::decode<PomoSnapshot>(shell->request("pomo.start", JSONValue::object({{"mode", "multi"}})));
    EXPECT_EQ(snap.rounds, 6);

    EXPECT_THROW(shell->request("pomo.setDefaults", JSONValue()), zent::RPCError);
}

TEST(PomodoroBackend, WakeAndSettingsChangedAnswerNullAndChangeNothing) {
    testing::TempFolder folder;
    auto shell = launch(folder);
    JSONValue before = shell->request("pomo.snapshot");
    for (const char* method : {"mod.wake", "mod.settingsChanged"}) {
        EXPECT_EQ(shell->request(method, JSONValue()), JSONValue()) << method;
        EXPECT_EQ(shell->request(method, JSONValue::object({{"x", 1}})), JSONValue()) << method;
    }
    EXPECT_EQ(shell->request("pomo.snapshot"), before);
    EXPECT_TRUE(shell->emits("changed").empty());
}

TEST(PomodoroBackend, StartClearsTemporariesOfKilledWrites) {
    testing::TempFolder folder;
    // The number in a temporary's name is the process id of its writer, and it decides the
    // outcome: the file goes when that process is gone and stays while it runs. The test's own id
    // serves as the live one.
    const std::string dead = "-" + std::to_string(zent::testing::deadProcessId()) + "-5e1f";
    const std::string live = ".task.json.tmp-" + std::to_string(::getpid()) + "-5e1f";
    for (const std::string& name : {".config.json.tmp" + dead, ".history.json.tmp" + dead, live}) folder.put(name, "half");
    folder.put("config.json", R"({"workMin": 30})");
    auto shell = launch(folder);
    // The answer shows that the backend is up before the folder is inspected, and that the real
    // config.json was read despite the half-written temporary beside it.
    EXPECT_EQ(zent::decode<PomoSnapshot>(shell->request("pomo.start", JSONValue(zent::JSONObject()))).phaseTotalMs, 30 * 60'000);
    EXPECT_FALSE(folder.has(".config.json.tmp" + dead));
    EXPECT_FALSE(folder.has(".history.json.tmp" + dead));
    EXPECT_TRUE(folder.has(live)) << "its writer still runs";
}

// The shell may sit on a notification for its whole time-out; the timer must not sit with it.
TEST(PomodoroBackend, AnUnansweredNotificationLeavesTheTimerAndTrayRunning) {
    testing::TempFolder folder;
    // One second past its end, so the single round finishes at the first tick and the notification
    // goes out without any request.
    folder.put("task.json", runningTask(wallNowMs() - 1000, "notify"));
    auto shell = launch(folder, {{"host.notify", [](const JSONValue&) { return std::optional<JSONValue>(); }}});

    ASSERT_TRUE(shell->waitForCalls("host.notify", 1, 5s));
    const auto notify = shell->calls("host.notify").front();
    EXPECT_EQ(*notify.params->get("title")->stringValue(), "🍅 番茄钟完成");
    EXPECT_EQ(*notify.params->get("body")->stringValue(), "「读书」1 轮全部完成,辛苦啦!");

    // Served while the notification is still open: the phase and the history record are settled
    // before the shell answers.
    auto snap = zent::decode<PomoSnapshot>(shell->request("pomo.snapshot", JSONValue(), 2.0));
    EXPECT_EQ(snap.phase, "done");
    auto history = zent::decode<PomoHistory>(shell->request("pomo.history", JSONValue(), 2.0));
    ASSERT_EQ(history.items.size(), 1u);
    EXPECT_EQ(history.items[0].outcome, "completed");
    EXPECT_TRUE(zent::testing::waitUntil([&] { return trayTexts(*shell).back() == "🍅"; }, 5s));
    EXPECT_TRUE(shell->emits("changed").empty());  // it follows the notification

    // A new run counts down on the tray while the notification still waits for its answer.
    shell->request("pomo.start", JSONValue(zent::JSONObject()), 2.0);
    // Two more pushes are awaited because one could be a single refresh; the second shows that the
    // countdown repeats.
    const std::size_t pushes = shell->calls("host.tray.push").size();
    EXPECT_TRUE(shell->waitForCalls("host.tray.push", pushes + 2, 10s));
    EXPECT_THAT(trayTexts(*shell).back(), ::testing::MatchesRegex("🍅 (25:00|24:[0-5][0-9])"));
}

// Stopped, the timer has nothing to count: the tray shows the tomato once, and the backend keeps
// only the threads of its runtime (none ticking) until a run starts.
TEST(PomodoroBackend, AStoppedTimerKeepsNoTickingThread) {
    testing::TempFolder idle;
    auto shell = launch(idle);
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 1, 5s));
    const pid_t pid = shell->backend().pid();
    EXPECT_TRUE(zent::testing::waitUntil([&] { return zent::testing::threadCount(pid) <= 2; }, 10s))
        << zent::testing::threadCount(pid) << " threads";
    // Only a timer waiting on the user asks the desktop how long it was left alone.
    EXPECT_FALSE(zent::testing::mapsFile(pid, "libdbus-1.so"));
    EXPECT_FALSE(zent::testing::mapsFile(pid, "libX11.so"));
    // ElementsAre asks for exactly one push since launch, so a repeated tomato would fail as well.
    EXPECT_THAT(trayTexts(*shell), ::testing::ElementsAre("🍅"));

    shell->request("pomo.start", JSONValue(zent::JSONObject()));
    const std::size_t pushes = shell->calls("host.tray.push").size();
    EXPECT_TRUE(shell->waitForCalls("host.tray.push", pushes + 2, 10s));
    EXPECT_THAT(trayTexts(*shell).back(), ::testing::MatchesRegex("🍅 (25:00|24:[0-5][0-9])"));

    shell->request("pomo.stop");
    EXPECT_TRUE(zent::testing::waitUntil([&] { return trayTexts(*shell).back() == "🍅"; }, 5s));
}

}  // namespace
}  // namespace pomodoro
