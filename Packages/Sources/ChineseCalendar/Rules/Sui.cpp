#include "ChineseCalendar/Rules/Sui.h"

#include "ChineseCalendar/Astronomy/BeijingTime.h"
#include "ChineseCalendar/Astronomy/NewMoon.h"
#include "ChineseCalendar/Astronomy/SolarTerms.h"

namespace chinesecal {

namespace {

std::int64_t newMoonDay(long lunation) { return beijingDayOf(newMoonJde(lunation)); }

// The lunation whose UTC+8 new-moon day is the last one on or before `day`.
long lunationStartingBy(std::int64_t day) {
  long k = lunationNear(static_cast<double>(day));
  while (newMoonDay(k) > day) --k;
  while (newMoonDay(k + 1) <= day) ++k;
  return k;
}

// In a 13-month sui the first month after the 11th that holds no principal term is the
// intercalary one. `starts` has one entry more than there are months.
int leapMonthIndex(const std::vector<std::int64_t>& starts, TermDays& thisYear,
                   std::int64_t solsticeDay) {
  std::vector<std::int64_t> principal;
  for (int index = 1; index < kTermCount; index += 2) principal.push_back(thisYear.day(index));
  principal.push_back(solsticeDay);
  for (std::size_t month = 1; month + 1 < starts.size(); ++month) {
    bool holdsPrincipal = false;
    for (std::int64_t day : principal) {
      if (day >= starts[month] && day < starts[month + 1]) holdsPrincipal = true;
    }
    if (!holdsPrincipal) return static_cast<int>(month);
  }
  return -1;
}

}  // namespace

Sui buildSui(int year, TermDays& previousYear, TermDays& thisYear) {
  const std::int64_t openingSolstice = previousYear.day(kWinterSolstice);
  const std::int64_t closingSolstice = thisYear.day(kWinterSolstice);
  const long first = lunationStartingBy(openingSolstice);
  const long next = lunationStartingBy(closingSolstice);

  std::vector<std::int64_t> starts;
  for (long k = first; k <= next; ++k) starts.push_back(newMoonDay(k));
  const int count = static_cast<int>(next - first);
  const int leapIndex = count == 13 ? leapMonthIndex(starts, thisYear, closingSolstice) : -1;

  Sui sui{{}, starts.back()};
  int number = 11;
  int lunarYear = year - 1;
  for (int i = 0; i < count; ++i) {
    const bool leap = i == leapIndex;
    if (i > 0 && !leap) number = number % 12 + 1;
    if (number == 1 && !leap) lunarYear = year;
    sui.months.push_back(LunarMonth{starts[i], lunarYear, number, leap});
  }
  return sui;
}

}  // namespace chinesecal
