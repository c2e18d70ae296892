#pragma once
#include <cstdint>

namespace chinesecal {

// Civil dates are counted as Julian Day Numbers (the day that starts at the civil midnight),
// always in the proleptic Gregorian calendar, so years 1-9999 need no calendar switch.
std::int64_t julianDayNumber(int year, int month, int day);

struct CivilDate {
  int year;
  int month;
  int day;
};
CivilDate civilDateOf(std::int64_t jdn);

bool isGregorianLeapYear(int year);
int daysInMonth(int year, int month);  // month must be 1-12
int weekdayOf(std::int64_t jdn);       // 0 = Sunday ... 6 = Saturday

}  // namespace chinesecal
