// Builds every year from 1 to 9999 and walks every day, checking the calendar's own rules.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ChineseCalendar/Astronomy/JulianDay.h"
#include "ChineseCalendar/Calendar.h"

namespace chinesecal {
namespace {

TEST(FullRange, EveryDayOfYears1To9999FollowsTheCalendarRules) {
  Calendar calendar;
  LunarDate previous = calendar.lunarDate(1, 1, 1);
  int monthsSinceEleventh = -1;  // unknown until the first 11th month starts
  bool leapSinceEleventh = false;
  const std::int64_t last = julianDayNumber(9999, 12, 31);
  for (std::int64_t jdn = julianDayNumber(1, 1, 2); jdn <= last; ++jdn) {
    const CivilDate c = civilDateOf(jdn);
    const LunarDate day = calendar.lunarDate(c.year, c.month, c.day);
    const auto where = [&] {
      return std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
    };
    if (day.day() != 1) {
      ASSERT_EQ(day.day(), previous.day() + 1) << where();
      ASSERT_EQ(day.month(), previous.month()) << where();
      previous = day;
      continue;
    }
    // A new month: the previous one had 29 or 30 days and the numbering moves on.
    ASSERT_TRUE(previous.day() == 29 || previous.day() == 30) << where();
    ASSERT_EQ(previous.day(), previous.monthLength()) << where();
    const int before = std::abs(previous.month());
    if (day.isLeapMonth()) {
      ASSERT_EQ(-day.month(), before) << where();
      ASSERT_FALSE(leapSinceEleventh) << "two leap months in one sui at " << where();
      leapSinceEleventh = true;
    } else {
      ASSERT_EQ(day.month(), before % 12 + 1) << where();
    }
    if (day.month() == 1) {
      ASSERT_EQ(day.year(), previous.year() + 1) << where();
      // 春节 stays near the start of the Gregorian year throughout; it creeps earlier in the
      // last millennia as the Gregorian year outlasts the tropical one and ΔT grows.
      ASSERT_TRUE((c.month == 1 && c.day >= 10) || (c.month == 2 && c.day <= 25)) << where();
    }
    if (day.month() == 11) {
      // 12 months from one 11th month to the next, 13 exactly when one of them is leap.
      if (monthsSinceEleventh >= 0) {
        ASSERT_EQ(monthsSinceEleventh, leapSinceEleventh ? 13 : 12) << where();
      }
      monthsSinceEleventh = 0;
      leapSinceEleventh = false;
    }
    if (monthsSinceEleventh >= 0) ++monthsSinceEleventh;
    previous = day;
  }
}

TEST(FullRange, TheWinterSolsticeAlwaysFallsInTheEleventhMonth) {
  Calendar calendar;
  for (int year = 1; year <= 9999; ++year) {
    // By year 9999 the solstice has drifted to 16 December (calendar drift plus ΔT).
    for (int day = 14; day <= 24; ++day) {
      const LunarDate date = calendar.lunarDate(year, 12, day);
      if (date.solarTerm() == "冬至") {
        ASSERT_EQ(date.month(), 11) << year;
        break;
      }
      ASSERT_LT(day, 24) << "no 冬至 found in December " << year;
    }
  }
}

}  // namespace
}  // namespace chinesecal
