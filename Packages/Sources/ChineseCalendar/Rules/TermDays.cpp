/*
 * Solves a term's UTC+8 day on first request and keeps it; an index must be 0-23, and calls on one
 * object need outside synchronisation.
 */
#include "ChineseCalendar/Rules/TermDays.h"

#include "ChineseCalendar/Astronomy/BeijingTime.h"
#include "ChineseCalendar/Astronomy/SolarTerms.h"

namespace chinesecal {

TermDays::TermDays(int year) : year_(year) {}

std::int64_t TermDays::day(int index) {
  if (!known_[index]) {
    days_[index] = beijingDayOf(solarTermJde(year_, index));
    known_[index] = true;
  }
  return days_[index];
}

std::array<std::int64_t, 24> TermDays::all() {
  for (int i = 0; i < kTermCount; ++i) day(i);
  return days_;
}

}  // namespace chinesecal
