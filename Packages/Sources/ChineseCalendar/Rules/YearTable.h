#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "ChineseCalendar/Rules/LunarMonth.h"

namespace chinesecal {

// Everything the calendar needs to answer any day of one Gregorian year: the lunar months
// that overlap it and the days of its 24 solar terms.
struct YearTable {
  int year;
  std::vector<LunarMonth> months;  // consecutive, the first starts on or before 1 January
  std::int64_t monthsEnd;          // day after the last month's last day
  std::array<std::int64_t, 24> termDays;

  const LunarMonth& monthHolding(std::int64_t day) const;
  std::int64_t nextMonthStart(const LunarMonth& month) const;
};

YearTable buildYearTable(int year);

}  // namespace chinesecal
