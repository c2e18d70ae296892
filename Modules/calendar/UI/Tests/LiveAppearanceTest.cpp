/*
 * Puts the calendar's views through a change of appearance while they are alive and expects an
 * empty report from each. The card and the settings page are built on a model filled with varied
 * data, the fortune and almanac views from plain values.
 */
#include "CalTestKit.h"

#include "AlmanacView.h"
#include "CalendarCard.h"
#include "CalendarSettings.h"
#include "FortuneView.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace calendar {
namespace {

// A month with a festival, a solar term and a to-do, so that every kind of label shows.
std::shared_ptr<test::ModelRig> busyRig() {
    // days counts from zero, so days[7] is 8 March, Women's Day.
    MonthInfo month = test::monthOf(2025, 3, 6, 31);
    month.days[4].term = "惊蛰";
    month.days[7].festival = "妇女节";
    auto rig = std::make_shared<test::ModelRig>(2025, 3, 7, month, false);
    TodayInfo today = test::todayOf("2025-03-07");
    today.term = "惊蛰";
    // The answers are in place before make(), so whatever it requests already finds the busy data.
    rig->shell->answers["cal.today"] = test::replyWith(today);
    rig->shell->answers["agenda.month"] = test::replyWith(std::vector<Todo>{test::todoOn(1, "2025-03-07", "交房租")});
    rig->make();
    return rig;
}

TEST(CalendarLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    // These are builders rather than finished views, so the check itself decides when a view is
    // made.
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"card", [] { return zent::test::withRig(busyRig(), [](test::ModelRig& r) { return new CalendarCard(*r.model); }); }},
        {"settings", [] { return zent::test::withRig(busyRig(), [](test::ModelRig& r) { return new CalendarSettings(*r.model); }); }},
        {"fortune", [] { return std::make_unique<FortuneView>(FortuneResult{"2025-03-01", "【中上】坎宫", "一朝风雨\n万里晴", "中上"}, [] {}); }},
        {"almanac", [] {
             return std::make_unique<AlmanacView>(AlmanacFull{"甲子", "海中金", "建", "青龙", "黄道", "马日冲鼠", "角木蛟",
                                                              {"祭祀"}, {"动土"}, {"甲不开仓"}});
         }},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace calendar
