#pragma once
#include <cstdint>

namespace chinesecal {

// One month of the Chinese calendar, fixed by the UTC+8 day of its new moon.
struct LunarMonth {
  std::int64_t firstDay;  // Julian Day Number of day 1
  int lunarYear;          // the year that begins with month 1 (正月)
  int number;             // 1-12
  bool leap;
};

}  // namespace chinesecal
