/*
 * Drives the monitor without a process or real time: a fixture tree stands in for /proc, a manual
 * clock for the time, and a log for the tray. Tests change the tree or the clock between calls,
 * then check the returned period, the snapshot and the logged texts. The refresh setting and the
 * text formatting are tested directly.
 */
#include "sysmon/Core/Monitor.h"
#include "sysmon/Core/TrayTexts.h"

#include "FixtureTree.h"

#include <gtest/gtest.h>

namespace sysmon {
namespace {

using testing::FixtureTree;
using zent::JSONValue;

using TrayLog = std::vector<std::pair<std::string, std::string>>;

// The sampler keeps a reference to the clock and reads the tree on every sample, so a rig must
// outlive the monitors it makes. The tests declare the rig first.
struct Rig {
    FixtureTree tree{"machine"};
    zent::ManualClock clock{1'700'000'000'000};
    std::shared_ptr<TrayLog> tray = std::make_shared<TrayLog>();
    std::shared_ptr<std::size_t> handOvers = std::make_shared<std::size_t>(0);  // calls of the tray output

    Monitor make(std::int64_t intervalSec) {
        // The lambda shares the log and the counter through copied pointers. Counting calls apart
        // from texts shows whether the three texts came in one call or in three.
        return Monitor(Sampler(tree.root(), clock), intervalSec, clock, [log = tray, calls = handOvers](const TrayLog& texts) {
            log->insert(log->end(), texts.begin(), texts.end());
            ++*calls;
        });
    }
};

TEST(RefreshSeconds, ReadsAnIntegerOfAtLeastOneElseTwo) {
    struct Case {
        const char* settings;
        std::int64_t expected;
    } cases[] = {
        {R"({})", 2},
        {R"({"moduleSettings": {}})", 2},
        {R"({"moduleSettings": {"sysmon": {}}})", 2},
        {R"({"moduleSettings": {"sysmon": {"refreshSec": 0}}})", 1},
        {R"({"moduleSettings": {"sysmon": {"refreshSec": -3}}})", 1},
        {R"({"moduleSettings": {"sysmon": {"refreshSec": 1}}})", 1},
        {R"({"moduleSettings": {"sysmon": {"refreshSec": 4.0}}})", 4},
        {R"({"moduleSettings": {"sysmon": {"refreshSec": 4.5}}})", 2},
        {R"({"moduleSettings": {"sysmon": {"refreshSec": "5"}}})", 2},
        {R"({"moduleSettings": {"sysmon": {"refreshSec": 30}}})", 30},
        {R"(null)", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(refreshSeconds(JSONValue::parse(c.settings)), c.expected) << c.settings;
}

TEST(MonitorTick, SlowsToTenSecondsOnlyForShortPeriodsAfterThirtyIdleSeconds) {
    // The limit is exclusive: 30000 ms idle keeps the period of 2 s, 30001 ms makes it 10. Periods
    // of 10 s and more stay as they are, so idling never shortens one: 11 remains 11.
    struct Case {
        std::int64_t interval, idleMs, expected;
    } cases[] = {{2, 30000, 2}, {2, 30001, 10}, {1, 0, 1}, {10, 0, 10}, {10, 999999, 10}, {11, 999999, 11}};
    for (const Case& c : cases) {
        Rig rig;
        Monitor monitor = rig.make(c.interval);
        rig.clock.advance(c.idleMs);
        EXPECT_EQ(monitor.tick(), c.expected) << c.interval << " s after " << c.idleMs << " ms";
    }
}

TEST(MonitorTick, ASnapshotRequestBringsTheShortPeriodBack) {
    Rig rig;
    Monitor monitor = rig.make(3);
    rig.clock.advance(60000);
    EXPECT_EQ(monitor.tick(), 10);
    // Asking for a snapshot restarts the idle time, so the next tick returns the configured 3 s
    // although the clock has not moved.
    monitor.snapshot();
    EXPECT_EQ(monitor.tick(), 3);
    // setInterval has its own lower limit: 0 becomes 1.
    monitor.setInterval(0);
    EXPECT_EQ(monitor.tick(), 1);
}

// Handed over together, so that the three go out in one write.
TEST(MonitorTick, PushesTheThreeTrayTextsOfEachSampleInOrderAndTogether) {
    Rig rig;
    Monitor monitor = rig.make(2);
    // Written after the monitor has taken its baselines from the fixture, so the tick measures the
    // difference between the two readings.
    rig.tree.put("proc/stat", "cpu0 1060 0 260 5020 100 15 15 0 0 0\ncpu1 3010 100 750 15290 400 40 40 0 0 0\n");
    monitor.tick();
    TrayLog expected = {{"cpu", "CPU 23%"}, {"mem", "RAM 63%"}, {"net", "↓0B ↑0B"}};
    EXPECT_EQ(*rig.tray, expected);
    EXPECT_EQ(*rig.handOvers, 1u);
    monitor.tick();
    EXPECT_EQ(rig.tray->size(), 6u);
    EXPECT_EQ(*rig.handOvers, 2u);
}

TEST(MonitorSnapshot, SamplesOnlyBeforeTheFirstTickThenAnswersFromTheCache) {
    Rig rig;
    Monitor monitor = rig.make(2);
    rig.tree.put("proc/stat", "cpu0 1100 0 250 5000 100 10 10 0 0 0\ncpu1 3000 100 830 15400 0 0 0 0 0 0\n");
    // No tick has run yet, so this call takes the sample itself, but pushes nothing to the tray.
    SysSnapshot fresh = monitor.snapshot();
    EXPECT_DOUBLE_EQ(fresh.cores.at(0), 100.0);  // measured since the monitor was made
    EXPECT_TRUE(rig.tray->empty());

    // The new uptime must stay unseen until a tick, as the second request is answered from the
    // cache.
    rig.tree.put("proc/uptime", "99999.0 1.0\n");
    EXPECT_EQ(monitor.snapshot(), fresh);

    monitor.tick();
    SysSnapshot ticked = monitor.snapshot();
    EXPECT_EQ(ticked.uptime, 99999);
    EXPECT_EQ(monitor.snapshot(), ticked);
}

TEST(TrayTexts, HumanRatesAndRoundedCPU) {
    struct Case {
        double rate;
        // The pairs sit on both sides of each unit step. 1048575 shows that the unit is chosen
        // before rounding: 1023.999 K prints as "1024K".
        const char* text;
    } rates[] = {{0, "0B"}, {1023, "1023B"}, {1024, "1K"}, {1048575, "1024K"}, {1048576, "1.0M"}, {1572864, "1.5M"},
                 {35 * 1024, "35K"}};
    for (const Case& c : rates) EXPECT_EQ(humanRate(c.rate), c.text) << c.rate;

    SysSnapshot s;
    s.memPercent = 63;
    s.netRx = 1.2 * 1048576;
    s.netTx = 35 * 1024;
    // The load is rounded, not cut off: 49.5 gives 50 and 99.6 gives 100.
    for (auto [cpu, text] : {std::pair{7.3, "CPU 7%"}, {49.5, "CPU 50%"}, {0.4, "CPU 0%"}, {99.6, "CPU 100%"}}) {
        s.cpu = cpu;
        auto texts = trayTexts(s);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], std::make_pair(std::string("cpu"), std::string(text)));
        EXPECT_EQ(texts[1], std::make_pair(std::string("mem"), std::string("RAM 63%")));
        EXPECT_EQ(texts[2], std::make_pair(std::string("net"), std::string("↓1.2M ↑35K")));
    }
}

}  // namespace
}  // namespace sysmon
