#pragma once
#include <memory>

#include "ChineseCalendar/LunarDate.h"

namespace chinesecal {

class YearCache;

// Computes lunar dates for Gregorian years 1-9999, keeping each year's months and solar
// terms once computed. Safe to share between threads.
class Calendar {
 public:
  Calendar();
  ~Calendar();
  Calendar(const Calendar&) = delete;
  Calendar& operator=(const Calendar&) = delete;

  static Calendar& shared();

  // Throws InvalidDate for a year outside 1-9999, a month outside 1-12 or a missing day.
  LunarDate lunarDate(int year, int month, int day) const;

 private:
  std::unique_ptr<YearCache> cache_;
};

}  // namespace chinesecal
