#pragma once
#include <cstdint>
#include <vector>

#include "ChineseCalendar/Rules/LunarMonth.h"
#include "ChineseCalendar/Rules/TermDays.h"

namespace chinesecal {

// The months from the 11th month that holds the winter solstice of `year - 1` up to, not
// including, the 11th month that holds the solstice of `year`: 12 months, or 13 with a leap.
struct Sui {
  std::vector<LunarMonth> months;
  std::int64_t endDay;  // first day of the next sui's 11th month
};

// `previousYear` and `thisYear` hold the solar terms of `year - 1` and `year`.
Sui buildSui(int year, TermDays& previousYear, TermDays& thisYear);

}  // namespace chinesecal
