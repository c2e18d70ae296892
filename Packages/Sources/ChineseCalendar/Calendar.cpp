#include "ChineseCalendar/Calendar.h"

#include <string>

#include "ChineseCalendar/Astronomy/JulianDay.h"
#include "ChineseCalendar/Astronomy/SolarTerms.h"
#include "ChineseCalendar/InvalidDate.h"
#include "ChineseCalendar/Rules/YearCache.h"

namespace chinesecal {

namespace {

void checkDate(int year, int month, int day) {
  if (year < 1 || year > 9999) {
    throw InvalidDate("年份 " + std::to_string(year) + " 超出范围 1-9999");
  }
  if (month < 1 || month > 12) {
    throw InvalidDate("月份 " + std::to_string(month) + " 超出范围 1-12");
  }
  if (day < 1 || day > daysInMonth(year, month)) {
    throw InvalidDate(std::to_string(year) + " 年 " + std::to_string(month) + " 月没有第 " +
                      std::to_string(day) + " 日");
  }
}

int termOn(const YearTable& table, std::int64_t day) {
  for (int i = 0; i < kTermCount; ++i) {
    if (table.termDays[i] == day) return i;
  }
  return -1;
}

int sectionalBranchOn(const YearTable& table, std::int64_t day) {
  // Sectional terms sit at even indices; 小寒 opens the 丑 month, each next one the branch
  // after. Before this year's 小寒 the 子 month opened by last year's 大雪 still runs.
  int branch = 0;
  for (int i = 0; i < kTermCount; i += 2) {
    if (table.termDays[i] <= day) branch = (i / 2 + 1) % 12;
  }
  return branch;
}

}  // namespace

Calendar::Calendar() : cache_(std::make_unique<YearCache>()) {}
Calendar::~Calendar() = default;

Calendar& Calendar::shared() {
  static Calendar calendar;
  return calendar;
}

LunarDate Calendar::lunarDate(int year, int month, int day) const {
  checkDate(year, month, day);
  const auto table = cache_->tableFor(year);
  const std::int64_t jdn = julianDayNumber(year, month, day);
  const LunarMonth& lunar = table->monthHolding(jdn);

  LunarDate date;
  date.solarYear_ = year;
  date.solarMonth_ = month;
  date.solarDay_ = day;
  date.julianDay_ = jdn;
  date.lunarYear_ = lunar.lunarYear;
  date.lunarMonth_ = lunar.leap ? -lunar.number : lunar.number;
  date.lunarDay_ = static_cast<int>(jdn - lunar.firstDay) + 1;
  date.monthLength_ = static_cast<int>(table->nextMonthStart(lunar) - lunar.firstDay);
  // Day 11 of the Julian Day count was a 甲子 day; the day cycle never breaks.
  date.dayCycle_ = static_cast<int>((jdn + 49) % 60);
  date.sectionalBranch_ = sectionalBranchOn(*table, jdn);
  date.termIndex_ = termOn(*table, jdn);
  return date;
}

}  // namespace chinesecal
