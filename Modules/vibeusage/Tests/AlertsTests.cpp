// Threshold notifications: when a window fires, when it re-arms, and what the texts say.
#include "vibeusage/Core/Alerts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vibeusage {
namespace {

// Only the Codex 5-hour percentage is filled in. The Claude and weekly percentages stay absent, so
// no other window can add an alert to what a test counts.
UsageSnapshot withCodexPct(std::optional<double> pct, std::int64_t threshold = 85, bool notify = true) {
    UsageSnapshot snapshot;
    snapshot.codex.detected = true;
    snapshot.codex.pct = pct;
    snapshot.config.threshold = threshold;
    snapshot.config.notify = notify;
    return snapshot;
}

// Feeds the percentages scan by scan; the rounded percentages of the notifications sent.
std::vector<std::string> run(Alerts& alerts, const std::vector<std::optional<double>>& pcts, std::int64_t threshold) {
    std::vector<std::string> sent;
    // The same `alerts` sees the percentages in turn, so a flag fired by one scan decides what the
    // next one may send.
    for (auto pct : pcts)
        for (const Alert& alert : alerts.check(withCodexPct(pct, threshold))) sent.push_back(alert.title);
    return sent;
}

TEST(Alerts, FiresOncePerCrossingAndReArmsEightPointsBelow) {
    struct Case {
        const char* name;
        std::int64_t threshold;
        std::vector<std::optional<double>> pcts;
        std::vector<std::string> sent;
    };
    // Firing includes the threshold itself: 85 against 85 sends. Re-arming needs a value strictly
    // below threshold - 8: for 85 the edge is 77, so 77 keeps the flag and 76.9 clears it.
    const Case cases[] = {
        {"climbing", 85, {84, 86, 90}, {"Codex 用量已达 86%"}},
        {"falling a little keeps it fired", 85, {86, 80, 77, 90}, {"Codex 用量已达 86%"}},
        {"falling below T-8 re-arms", 85, {86, 80, 76.9, 85}, {"Codex 用量已达 86%", "Codex 用量已达 85%"}},
        {"42 does not re-arm at 50", 50, {50, 42, 50}, {"Codex 用量已达 50%"}},
        {"41.9 does", 50, {50, 41.9, 50}, {"Codex 用量已达 50%", "Codex 用量已达 50%"}},
        {"an absent percentage changes nothing", 85, {90, std::nullopt, 90}, {"Codex 用量已达 90%"}},
        {"rounded half away from zero", 85, {85.5}, {"Codex 用量已达 86%"}},
        {"capped estimates still fire", 85, {999}, {"Codex 用量已达 999%"}},
    };
    for (const Case& c : cases) {
        // A new object for each case, or a flag fired by one would silence the next.
        Alerts alerts;
        EXPECT_EQ(run(alerts, c.pcts, c.threshold), c.sent) << c.name;
    }
}

TEST(Alerts, NotifyOffSendsNothingAndLeavesTheFlags) {
    Alerts alerts;
    alerts.check(withCodexPct(90));
    ASSERT_TRUE(alerts.fired("codex5h"));
    EXPECT_TRUE(alerts.check(withCodexPct(10, 85, false)).empty());
    EXPECT_TRUE(alerts.fired("codex5h")) << "a drop seen while notifications are off does not re-arm";
    EXPECT_TRUE(alerts.check(withCodexPct(95, 85, false)).empty());
    // Notifications are on again and 95 is over the threshold, but the flag set by the first 90
    // still stands, so nothing is sent.
    EXPECT_TRUE(alerts.check(withCodexPct(95)).empty());
}

TEST(Alerts, ThreeWindowsInOrderWithTheirTexts) {
    UsageSnapshot snapshot;
    // `detected` stays false for both tools: the percentages alone make a window fire. 1,099,200
    // of 1,200,000 is 91.6 %, which the title rounds to 92.
    snapshot.claude.pct = 91.6;
    snapshot.claude.used5h = 1'099'200;
    snapshot.claude.limit5h = 1'200'000;
    snapshot.claude.resetMin = 135;
    snapshot.codex.pct = 88;
    snapshot.codex.resetMin = 30;
    // `weekResetMin` is left absent, so the weekly text must end without a reset suffix.
    snapshot.codex.weekPct = 99.4;
    Alerts alerts;
    EXPECT_THAT(alerts.check(snapshot),
                ::testing::ElementsAre(
                    Alert{"claude5h", "Claude Code 用量已达 92%", "5 小时窗口 1099200 / 1200000 tokens,约 2 小时 后重置"},
                    Alert{"codex5h", "Codex 用量已达 88%", "5 小时限额窗口,约 30 分钟 后重置"},
                    Alert{"codexWeek", "Codex 每周限额已达 99%", "每周限额窗口"}));
}

TEST(Alerts, ResetSuffix) {
    EXPECT_EQ(resetSuffix(59), ",约 59 分钟 后重置");
    // From 60 minutes on the suffix counts hours, rounded to the nearest: 89 / 60 = 1.48 gives 1,
    // 90 / 60 = 1.5 gives 2.
    EXPECT_EQ(resetSuffix(60), ",约 1 小时 后重置");
    EXPECT_EQ(resetSuffix(89), ",约 1 小时 后重置");
    EXPECT_EQ(resetSuffix(90), ",约 2 小时 后重置");
    EXPECT_EQ(resetSuffix(std::nullopt), "");
}

}  // namespace
}  // namespace vibeusage
