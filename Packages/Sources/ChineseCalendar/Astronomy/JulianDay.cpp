/*
 * Converts between Gregorian dates and consecutive day numbers in integer arithmetic alone, so no
 * rounding error can move a date. The two conversions are inverses of each other, and the weekday
 * follows from the day number without a date.
 */
#include "ChineseCalendar/Astronomy/JulianDay.h"

namespace chinesecal {

std::int64_t julianDayNumber(int year, int month, int day) {
  // Fliegel & Van Flandern; shifting the year start to March keeps the leap day last.
  const std::int64_t a = (14 - month) / 12;
  const std::int64_t y = year + 4800 - a;
  const std::int64_t m = month + 12 * a - 3;
  // (153 * m + 2) / 5 counts the days before month m, with March as 0: 31 for April, 61 for May.
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

CivilDate civilDateOf(std::int64_t jdn) {
  const std::int64_t a = jdn + 32044;
  // 146097 is the number of days in 400 years, so b counts centuries; 1461 below does the same for
  // four-year spans.
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  return CivilDate{static_cast<int>(100 * b + d - 4800 + m / 10),
                   static_cast<int>(m + 3 - 12 * (m / 10)),
                   static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

bool isGregorianLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isGregorianLeapYear(year) ? 29 : kLengths[month - 1];
}

// Needs a day number of at least -1; 2451545 (1 January 2000) gives 6, Saturday.
int weekdayOf(std::int64_t jdn) { return static_cast<int>((jdn + 1) % 7); }

}  // namespace chinesecal
