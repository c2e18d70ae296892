/*
 * Pins the lunar calendar to chosen Gregorian dates: new years, leap months, solar terms, the
 * edges of the accepted range, and lookups from several threads at once. The tests share no
 * Calendar; each turns solar dates into LunarDate values and compares their fields. The leap month
 * test also walks days by Julian day number, and the thread test takes its expected values from a
 * single-threaded pass.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ChineseCalendar/Astronomy/JulianDay.h"
#include "ChineseCalendar/Calendar.h"
#include "ChineseCalendar/InvalidDate.h"

namespace chinesecal {
namespace {

struct SolarDay {
  int year, month, day;
};

TEST(LunarNewYear, FallsOnTheKnownDaysAndFollowsTheLastDayOfTheTwelfthMonth) {
  const SolarDay newYears[] = {{1949, 1, 29}, {1985, 2, 20}, {2000, 2, 5},  {2020, 1, 25},
                               {2023, 1, 22}, {2024, 2, 10}, {2025, 1, 29}, {2033, 1, 31}};
  Calendar calendar;
  for (const auto& d : newYears) {
    const LunarDate first = calendar.lunarDate(d.year, d.month, d.day);
    EXPECT_EQ(first.year(), d.year);
    EXPECT_EQ(first.month(), 1) << d.year;
    EXPECT_EQ(first.day(), 1) << d.year;
    // Stepping back from the first of a month lands on 31 January, which holds only for a new year
    // on 1 February.
    const LunarDate eve = d.day > 1 ? calendar.lunarDate(d.year, d.month, d.day - 1)
                                    : calendar.lunarDate(d.year, 1, 31);
    EXPECT_EQ(eve.year(), d.year - 1);
    EXPECT_EQ(eve.month(), 12) << d.year;
    // Holds for a month of 29 or 30 days alike, and shows that no day is lost between the two
    // years.
    EXPECT_EQ(eve.day(), eve.monthLength()) << d.year;
    // The year's names change with the lunar year, not on 1 January.
    EXPECT_NE(eve.yearGanzhi(), first.yearGanzhi());
    EXPECT_NE(eve.zodiac(), first.zodiac());
  }
  EXPECT_EQ(calendar.lunarDate(2024, 2, 10).yearGanzhi(), "甲辰");
  EXPECT_EQ(calendar.lunarDate(2024, 2, 10).zodiac(), "龙");
  EXPECT_EQ(calendar.lunarDate(2024, 2, 9).yearGanzhi(), "癸卯");
}

const std::set<std::string> kPrincipalTerms = {"大寒", "雨水", "春分", "谷雨", "小满", "夏至",
                                               "大暑", "处暑", "秋分", "霜降", "小雪", "冬至"};

TEST(LeapMonth, IsTheFirstMonthWithoutAPrincipalTerm) {
  struct Case {
    SolarDay firstDay;
    // Negative for a leap month: -6 is the leap month that follows month 6.
    int month;
    const char* name;
  };
  // 2033 is the rare year whose leap month follows the eleventh.
  const Case cases[] = {{{2017, 7, 23}, -6, "闰六"},
                        {{2020, 5, 23}, -4, "闰四"},
                        {{2023, 3, 22}, -2, "闰二"},
                        {{2025, 7, 25}, -6, "闰六"},
                        {{2033, 12, 22}, -11, "闰冬"}};
  Calendar calendar;
  for (const auto& c : cases) {
    const LunarDate date = calendar.lunarDate(c.firstDay.year, c.firstDay.month, c.firstDay.day);
    EXPECT_EQ(date.month(), c.month) << c.name;
    EXPECT_TRUE(date.isLeapMonth()) << c.name;
    EXPECT_EQ(date.day(), 1) << c.name;
    EXPECT_EQ(date.monthName(), c.name);
    // Counting in day numbers lets `first + i` run over month and year ends: ten days after
    // 2033-12-22 is 2034-01-01.
    const std::int64_t first = julianDayNumber(c.firstDay.year, c.firstDay.month, c.firstDay.day);
    for (int i = 0; i < date.monthLength(); ++i) {
      const CivilDate civil = civilDateOf(first + i);
      const LunarDate inside = calendar.lunarDate(civil.year, civil.month, civil.day);
      EXPECT_EQ(inside.month(), c.month);
      // Days without a term give an empty string, which is not in the set, so they pass; so do
      // terms outside the twelve.
      EXPECT_FALSE(kPrincipalTerms.count(inside.solarTerm()))
          << c.name << " " << inside.solarTerm();
    }
    const CivilDate after = civilDateOf(first + date.monthLength());
    // The minus binds first: -6 gives 6 % 12 + 1 = 7, and -11 gives 11 % 12 + 1 = 12.
    EXPECT_EQ(calendar.lunarDate(after.year, after.month, after.day).month(), -c.month % 12 + 1)
        << "the month after " << c.name;
  }
}

TEST(SolarTermOfTheDay, NamesTheTermOnItsUtc8DayOnly) {
  Calendar calendar;
  EXPECT_EQ(calendar.lunarDate(2024, 2, 4).solarTerm(), "立春");
  EXPECT_EQ(calendar.lunarDate(2024, 2, 3).solarTerm(), "");
  // The solstice comes late enough on 20 June in UT that adding eight hours passes midnight, so
  // the day before must stay empty.
  EXPECT_EQ(calendar.lunarDate(2024, 6, 21).solarTerm(), "夏至");  // 20 June in UT
  EXPECT_EQ(calendar.lunarDate(2024, 6, 20).solarTerm(), "");
  EXPECT_EQ(calendar.lunarDate(2024, 12, 21).solarTerm(), "冬至");
}

TEST(InputRange, RejectsDatesOutsideTheCalendarWithAClearError) {
  // Covers years outside 1 to 9999, months 0 and 13, and days before or past the month's end; 1900
  // is divisible by 100 but not by 400, so it has no 29 February.
  const SolarDay invalid[] = {{0, 1, 1},     {10000, 1, 1}, {-5, 6, 1},    {2024, 0, 1},
                              {2024, 13, 1}, {2024, 1, 0},  {2024, 4, 31}, {2023, 2, 29},
                              {1900, 2, 29}, {2024, 2, 30}, {2024, 1, 32}};
  Calendar calendar;
  for (const auto& d : invalid) {
    // A plain try block instead of EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
      calendar.lunarDate(d.year, d.month, d.day);
      ADD_FAILURE() << d.year << "-" << d.month << "-" << d.day << " was accepted";
    } catch (const InvalidDate& error) {
      const std::string message = error.what();
      EXPECT_TRUE(message.find("超出范围") != std::string::npos ||
                  message.find("没有第") != std::string::npos)
          << message;
    }
  }
  // The first and last accepted days, and both kinds of leap year: 2024 by the rule of four, 2000
  // by the rule of 400.
  const SolarDay edges[] = {{1, 1, 1}, {9999, 12, 31}, {2024, 2, 29}, {2000, 2, 29}};
  for (const auto& d : edges) EXPECT_NO_THROW(calendar.lunarDate(d.year, d.month, d.day));
  EXPECT_THROW(LunarDate::fromSolar(2024, 13, 1), InvalidDate);
}

TEST(Concurrency, ThreadsSharingOneCalendarSeeTheSameDates) {
  constexpr int kMonths = 40 * 12;
  Calendar reference;
  std::vector<std::pair<int, int>> expected;
  for (int index = 0; index < kMonths; ++index) {
    // Index 13 becomes February 1991; the 15th exists in every month, so no index can be rejected.
    const LunarDate d = reference.lunarDate(1990 + index / 12, index % 12 + 1, 15);
    expected.emplace_back(d.month(), d.day());
  }

  Calendar shared;
  // Sized before the threads start: each thread writes only to its own row and nothing
  // reallocates, so no lock is needed.
  std::vector<std::vector<std::pair<int, int>>> seen(8, std::vector<std::pair<int, int>>(kMonths));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop goes on changing it; what is captured by reference
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      // Every thread walks the same years in its own order, so cold years are contended.
      for (int i = 0; i < kMonths; ++i) {
        // Thread 1 starts at index 61, February 1995. The modulo wraps the walk, so each thread
        // still fills all 480 slots once.
        const int index = (i + t * 61) % kMonths;
        const LunarDate d = shared.lunarDate(1990 + index / 12, index % 12 + 1, 15);
        seen[t][index] = {d.month(), d.day()};
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& results : seen) EXPECT_EQ(results, expected);
}

}  // namespace
}  // namespace chinesecal
