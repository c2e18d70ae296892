/*
 * Pins the wording, icon and tint rules of the labels as tables of input and expected output, with
 * no model or widget involved. The duration and tint tables hold values on both sides of their
 * limits, so a shifted boundary shows up as a failing row.
 */
#include "BatteryLabels.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

namespace battery {
namespace {

using zent::ZentTheme;

TEST(BatteryLabelsTest, DurationsInMinutesOrHoursAndMinutes) {
    // 59 is the last value shown in minutes alone; from 60 on both parts appear, even a zero one,
    // and hours do not roll over into days: 2400 is 40 hours.
    std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 分钟"}, {59, "59 分钟"}, {60, "1 小时 0 分"}, {125, "2 小时 5 分"}, {2400, "40 小时 0 分"}};
    for (auto [minutes, text] : cases) EXPECT_EQ(BatteryLabels::durationText(minutes), QString::fromUtf8(text)) << minutes;
}

TEST(BatteryLabelsTest, TheStateLineOfTheMacsBattery) {
    // A level of 100 reads as full when discharging or unknown, but charging keeps its own line.
    // The 300 minutes of the first row are dropped, and a health figure follows the state.
    struct Case {
        InternalBattery battery;
        const char* line;
    } cases[] = {
        {{100, "discharging", std::nullopt, 300}, "已充满"},
        {{80, "full", std::nullopt, std::nullopt}, "已充满"},
        {{100, "unknown", std::nullopt, std::nullopt}, "已充满"},
        {{100, "charging", std::nullopt, std::nullopt}, "充电中"},
        {{100, "charging", std::nullopt, 5}, "充电中 · 5 分钟"},
        {{40, "charging", std::nullopt, 90}, "充电中 · 1 小时 30 分"},
        {{40, "discharging", std::nullopt, std::nullopt}, "使用电池"},
        {{40, "discharging", 91, 200}, "剩余 3 小时 20 分 · 健康 91%"},
        {{40, "unknown", std::nullopt, std::nullopt}, "电池"},
        {{0, "empty", 80, std::nullopt}, "电池 · 健康 80%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatteryLabels::internalSub(c.battery), QString::fromUtf8(c.line)) << c.battery.state << " " << c.battery.percent;
}

TEST(BatteryLabelsTest, IconsByExactKind) {
    std::pair<const char*, const char*> cases[] = {
        {"keyboard", "keyboard"}, {"mouse", "computermouse"}, {"trackpad", "rectangle.and.hand.point.up.left"},
        {"headphones", "airpods"}, {"device", "battery.75percent"}, {"Keyboard", "battery.75percent"},
        {"gamepad", "battery.75percent"}, {"", "battery.75percent"}};
    for (auto [kind, symbol] : cases) EXPECT_EQ(BatteryLabels::kindSymbol(kind), symbol) << kind;
}

TEST(BatteryLabelsTest, LevelTint) {
    // 10 and 20 belong to the lower band: bad runs up to 10, warn from 11 to 20, good from 21.
    std::pair<std::int64_t, QColor> cases[] = {
        {0, ZentTheme::bad().current()},   {10, ZentTheme::bad().current()},  {11, ZentTheme::warn().current()},
        {20, ZentTheme::warn().current()}, {21, ZentTheme::good().current()}, {100, ZentTheme::good().current()}};
    for (auto [percent, tint] : cases) EXPECT_EQ(BatteryLabels::levelTint(percent).current(), tint) << percent;
}

}  // namespace
}  // namespace battery
