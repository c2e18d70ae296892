/*
 * Checks the almanac's names and cycles, first as bare lookups, then through dates computed by a
 * calendar. The long test walks consecutive days and compares each with the one before, so a
 * skipped step shows on the day it happens. The last test pins the texts of one known date.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ChineseCalendar/Almanac/ChineseNames.h"
#include "ChineseCalendar/Almanac/Sexagenary.h"
#include "ChineseCalendar/Astronomy/JulianDay.h"
#include "ChineseCalendar/Calendar.h"

namespace chinesecal {
namespace {

// The cases sit where the spelling changes, such as 二十 to 廿一, and a negative month number must add
// 闰.
TEST(ChineseNames, SpellMonthsAndDaysTheTraditionalWay) {
  const std::pair<int, const char*> months[] = {{1, "正"},     {2, "二"},    {10, "十"},
                                                {11, "冬"},    {12, "腊"},   {-4, "闰四"},
                                                {-11, "闰冬"}, {-12, "闰腊"}};
  for (const auto& [month, name] : months) EXPECT_EQ(lunarMonthName(month), name) << month;
  const std::pair<int, const char*> days[] = {{1, "初一"},  {10, "初十"}, {11, "十一"},
                                              {19, "十九"}, {20, "二十"}, {21, "廿一"},
                                              {29, "廿九"}, {30, "三十"}};
  for (const auto& [day, name] : days) EXPECT_EQ(lunarDayName(day), name) << day;
}

TEST(Sexagenary, NamesClashesAndNayinFollowTheCycle) {
  EXPECT_EQ(ganzhiName(0), "甲子");
  EXPECT_EQ(ganzhiName(59), "癸亥");
  // The clashing day lies six steps back in the cycle: 34 gives 28, 壬辰, and 0 wraps round to 54,
  // 戊午.
  EXPECT_EQ(clashText(34), "(壬辰)龙");  // a 戊戌 day
  EXPECT_EQ(clashText(0), "(戊午)马");   // a 甲子 day
  EXPECT_EQ(nayinOf(0), "海中金");
  EXPECT_EQ(nayinOf(1), "海中金");
  EXPECT_EQ(nayinOf(59), "大海水");
  // Lunar year 0, which January of year 1 belongs to, asks for -4; a plain % would leave it
  // negative.
  EXPECT_EQ(cycleOf(-4), 56);
}

const std::set<std::string> kSectionalTerms = {"小寒", "立春", "惊蛰", "清明", "立夏", "芒种",
                                               "小暑", "立秋", "白露", "寒露", "立冬", "大雪"};

TEST(DayCycles, RunWithoutBreakAcrossYearsWhileOfficersRepeatOnSectionalTerms) {
  Calendar calendar;
  const std::int64_t first = julianDayNumber(2023, 12, 1);
  LunarDate previous = calendar.lunarDate(2023, 12, 1);
  const std::string mansionRing = "角亢氐房心尾箕斗牛女虚危室壁奎娄胃昴毕觜参井鬼柳星张翼轸";
  const std::string officerRing = "建除满平定执破危成收开闭";
  int repeats = 0;
  for (std::int64_t jdn = first + 1; jdn < first + 800; ++jdn) {
    const CivilDate c = civilDateOf(jdn);
    const LunarDate day = calendar.lunarDate(c.year, c.month, c.day);
    // Each CJK character is three bytes in UTF-8.
    const auto mansionIndex = [&](const LunarDate& d) { return mansionRing.find(d.mansion()) / 3; };
    // The modulo lets 轸, index 27, be followed by 角, index 0.
    EXPECT_EQ(mansionIndex(day), (mansionIndex(previous) + 1) % 28)
        << c.year << "-" << c.month << "-" << c.day;
    const auto officerIndex = [&](const LunarDate& d) {
      return officerRing.find(d.dayOfficer()) / 3;
    };
    const bool sectional = kSectionalTerms.count(day.solarTerm()) > 0;
    if (sectional) {
      ++repeats;
      // The officer depends on the day branch minus the month branch. On a sectional term both
      // move on by one, so the difference, and with it the officer, stays.
      EXPECT_EQ(officerIndex(day), officerIndex(previous))
          << c.year << "-" << c.month << "-" << c.day;
    } else {
      EXPECT_EQ(officerIndex(day), (officerIndex(previous) + 1) % 12)
          << c.year << "-" << c.month << "-" << c.day;
    }
    previous = day;
  }
  // If neither the term names nor the month branch ever changed, the comparisons above would still
  // pass; the count rules that out.
  EXPECT_GE(repeats, 26);  // 800 days hold 26 or 27 sectional terms
  EXPECT_LE(repeats, 27);
}

TEST(Almanac, DescribesAKnownDayCompletely) {
  // 2024-02-10, 春节 of 甲辰: a 甲辰 day in the 寅 month opened by 立春 on 4 February.
  const LunarDate day = Calendar::shared().lunarDate(2024, 2, 10);
  // Julian Day Number 2460351 gives (2460351 + 49) % 60 = 40, which is 甲辰.
  EXPECT_EQ(day.dayGanzhi(), "甲辰");
  EXPECT_EQ(day.dayNayin(), "覆灯火");
  EXPECT_EQ(day.dayOfficer(), "满");
  EXPECT_EQ(day.dayDeity(), "金匮");  // 寅 month: 青龙 on 子, four branches on to 辰
  EXPECT_EQ(day.dayDeityType(), "黄道");
  EXPECT_EQ(day.mansion() + day.mansionLuminary() + day.mansionAnimal(), "氐土貉");  // a Saturday
  EXPECT_EQ(day.clash(), "(戊戌)狗");
  EXPECT_EQ(day.pengZuStem(), "甲不开仓财物耗散");
  EXPECT_EQ(day.pengZuBranch(), "辰不哭泣必主重丧");
  EXPECT_EQ(day.monthName() + "月" + day.dayName(), "正月初一");
}

}  // namespace
}  // namespace chinesecal
