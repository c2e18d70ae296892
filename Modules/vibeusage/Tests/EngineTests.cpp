// The engine with a fixture home, a manual clock and a recording outlet: the configuration
// file, the stored figures, and notifications that must not hold the engine.
#include "vibeusage/Core/Engine.h"
#include "vibeusage/Core/ISOTime.h"
#include "vibeusage/Core/UsageConstants.h"

#include "FixtureHome.h"

#include "ZentTesting/RecordingShellOutlet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

namespace vibeusage {
namespace {

using namespace std::chrono_literals;
using testing::codexLine;
using testing::FixtureHome;
using zent::testing::RecordingShellOutlet;

// Runs the engine on two throw-away folders, one for its configuration file and one for log trees,
// with a manual clock and an outlet that records what the shell is told. Tests put files in place,
// call scan, refresh or setConfig, and then compare the snapshot, the stored file and the recorded
// events. The engine is built on first use, so files written before that are there when it starts.
// One test holds the outlet's answer to show which calls go on meanwhile.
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
    // Each call raises the running total by one, so the line counts as new use. It is dated a
    // minute before the clock, leaving 9 of its 600 seconds' 10 minutes.
    void codexAt(double pct) {
        home.append(".codex/sessions/s.jsonl",
                    codexLine(clock.nowMs() - 60'000, ++total,
                              R"({"primary":{"used_percent":)" + std::to_string(pct) + R"(,"resets_in_seconds":600}})"));
    }

    FixtureHome data, home;
    zent::ManualClock clock{*isoMs("2025-01-15T16:00:00Z")};
    RecordingShellOutlet outlet;
    std::int64_t total = 0;
    // Declared last and so destroyed first, while the outlet, clock and folders it was given still
    // exist.
    std::unique_ptr<Engine> engine_;
};

TEST_F(EngineTest, BeforeTheFirstScanTheSnapshotIsEmptyButCarriesTheLoadedSettings) {
    data.put("config.json", R"({"threshold": 20, "claudeLimit": 7})");
    UsageSnapshot first = engine().latest();
    EXPECT_EQ(first.updatedAt, 0);
    EXPECT_FALSE(first.claude.detected);
    EXPECT_FALSE(first.codex.detected);
    // Values from the file are taken as they stand: no clamping on load.
    EXPECT_EQ(first.config, (UsageConfig{20, true, 7}));
}

TEST_F(EngineTest, AnUnreadableConfigurationFileMeansTheDefaults) {
    // One bad value discards the whole file: a threshold of the wrong type, or with a fraction, is
    // not rounded or skipped by itself.
    for (const char* text : {"", "{", "[]", R"({"threshold": "high"})", R"({"threshold": 85.5})"}) {
        data.put("config.json", text);
        Engine fresh(outlet, data.path(), home.path(), clock);
        EXPECT_EQ(fresh.config(), UsageConfig{}) << text;
    }
}

TEST_F(EngineTest, SetConfigClampsStoresAndAnnounces) {
    struct Case {
        const char* patch;
        UsageConfig expected;
    };
    // The order matters, because each patch applies to the settings left by the case before. A
    // threshold of 20 rises to 50 and 150 falls to 100, a limit of -5 becomes 0, and null or a
    // missing key leaves the value alone.
    const Case cases[] = {
        {R"({"threshold": 20})", {50, true, 0}},
        {R"({"threshold": 150})", {100, true, 0}},
        {R"({"claudeLimit": -5})", {100, true, 0}},
        {R"({"notify": false, "claudeLimit": 1200000})", {100, false, 1'200'000}},
        {R"({"threshold": null})", {100, false, 1'200'000}},
        {R"({})", {100, false, 1'200'000}},
    };
    for (const Case& c : cases) {
        // With the file gone, a later read proves that this call wrote it, and that untouched
        // settings came from the engine's memory.
        std::filesystem::remove(data / "config.json");
        const std::size_t before = outlet.events().size();
        EXPECT_EQ(engine().setConfig(zent::decodeJSON<UsageConfigPatch>(c.patch)), c.expected) << c.patch;
        EXPECT_EQ(zent::decodeJSON<UsageConfig>(data.read("config.json")), c.expected) << "written even for {}";
        EXPECT_EQ(engine().latest().config, c.expected);
        EXPECT_EQ(outlet.events().size(), before + 1);
        EXPECT_EQ(outlet.events().back(), "emit changed");
    }
    // Pretty-printed with sorted keys, one per line.
    const std::string text = data.read("config.json");
    EXPECT_EQ(text, zent::encodeJSON(UsageConfig{100, false, 1'200'000}, {.pretty = true}));
    EXPECT_LT(text.find("claudeLimit"), text.find("notify"));
    EXPECT_LT(text.find("notify"), text.find("threshold"));
    // Two braces and three members make five lines, with no line feed after the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST_F(EngineTest, ALimitChangeShowsFromTheNextScan) {
    home.put(".claude/projects/p/s.jsonl", testing::claudeLine(clock.nowMs() - 60'000, 300'000));
    engine().scan();
    // No limit is set and no block has finished to estimate one from, so there is nothing to take
    // a percentage of.
    EXPECT_EQ(engine().latest().claude.pct, std::nullopt);
    engine().setConfig(zent::decodeJSON<UsageConfigPatch>(R"({"claudeLimit": 1000000})"));
    // setConfig changes the settings in the snapshot but does not recompute its figures; the
    // refresh below does, giving 300,000 of 1,000,000, or 30%.
    EXPECT_EQ(engine().latest().claude.pct, std::nullopt);
    EXPECT_EQ(engine().refresh().claude.pct, 30.0);
}

TEST_F(EngineTest, AScanStoresTheFiguresThenNotifiesThenAnnounces) {
    codexAt(90);
    engine().scan();
    UsageSnapshot snapshot = engine().latest();
    EXPECT_EQ(snapshot.updatedAt, clock.nowMs());
    EXPECT_TRUE(snapshot.codex.native);
    EXPECT_THAT(outlet.events(),
                ::testing::ElementsAre("notify Codex 用量已达 90% | 5 小时限额窗口,约 9 分钟 后重置", "emit changed"));

    engine().scan();
    EXPECT_EQ(outlet.notifications(), 1u) << "still above the threshold: no second notification";
}

TEST_F(EngineTest, APendingNotificationHoldsNeitherSettingsNorSnapshotsNorOtherScans) {
    codexAt(95);
    outlet.hold(true);
    auto scanning = std::async(std::launch::async, [this] { engine().scan(); });
    // Waiting here ensures that the scan has reached the shell, and also that engine() has already
    // built the engine before other threads call it.
    ASSERT_TRUE(outlet.waitForNotifications(1));

    // While the shell has not answered, the engine serves everything else.
    auto config = std::async(std::launch::async, [this] {
        return engine().setConfig(zent::decodeJSON<UsageConfigPatch>(R"({"threshold": 90})"));
    });
    ASSERT_EQ(config.wait_for(5s), std::future_status::ready) << "setConfig waited for the notification";
    EXPECT_EQ(config.get().threshold, 90);
    // The first scan has not returned, yet its figures are visible, so they are stored before the
    // shell is asked.
    EXPECT_EQ(engine().latest().codex.pct, 95.0);
    // 95% is still above the new threshold of 90, so only the mark left by the first scan keeps
    // this one from notifying again.
    auto second = std::async(std::launch::async, [this] { engine().scan(); });
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(outlet.notifications(), 1u) << "the key was marked before the shell was asked";

    // The held notification must be released before get(), which waits for the first scan to end.
    outlet.hold(false);
    scanning.get();
}

// With no logs at all the figures cannot change by themselves: nothing asks for a scan on a
// schedule, and the log folders, once made, announce themselves.
TEST_F(EngineTest, WithoutLogsNoScanIsDueUntilTheFoldersReportOne) {
    engine().scan();
    EXPECT_FALSE(engine().needsTimedScans());
    // A scan that finds no folders must not itself count as a log event.
    EXPECT_FALSE(engine().takeLogEvents());

    home.put(".claude/projects/p/s.jsonl", testing::claudeLine(clock.nowMs() - 60'000, 42));
    EXPECT_TRUE(engine().takeLogEvents());
    engine().scan();
    EXPECT_EQ(engine().latest().claude.used5h, 42);
    EXPECT_TRUE(engine().needsTimedScans()) << "the 5-hour window slides with the clock";

    // The second tool's tree appears only after a scan has found the first one's, so its creation
    // must be noticed separately.
    home.put(".codex/sessions/2025/01/15/r.jsonl", codexLine(clock.nowMs() - 60'000, 7));
    EXPECT_TRUE(engine().takeLogEvents());
    engine().scan();
    EXPECT_EQ(engine().latest().codex.used5h, 7);
}

}  // namespace
}  // namespace vibeusage
