// Times the work behind one month of day cells and one almanac, cold and warm.
// Prints one line per figure: "<name> <microseconds per operation>".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ChineseCalendar/Astronomy/JulianDay.h"
#include "ChineseCalendar/Calendar.h"

using namespace chinesecal;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps the optimiser from dropping work whose result is otherwise unused.
std::size_t sink = 0;

// What a month view needs per day: the lunar date, its short label, the solar term, and the
// next day's lunar date to spot New Year's Eve.
void monthOfDayData(const Calendar& calendar, int year, int month) {
  const int days = daysInMonth(year, month);
  for (int day = 1; day <= days; ++day) {
    const LunarDate date = calendar.lunarDate(year, month, day);
    const std::string label = date.day() == 1 ? date.monthName() + "月" : date.dayName();
    const std::string term = date.solarTerm();
    const CivilDate next = civilDateOf(julianDayNumber(year, month, day) + 1);
    const LunarDate tomorrow = calendar.lunarDate(next.year, next.month, next.day);
    sink += label.size() + term.size() + static_cast<std::size_t>(tomorrow.day());
  }
}

void almanacOfDay(const Calendar& calendar, int year, int month, int day) {
  const LunarDate date = calendar.lunarDate(year, month, day);
  const std::string texts[] = {date.dayGanzhi(),
                               date.dayNayin(),
                               date.dayOfficer(),
                               date.dayDeity(),
                               date.dayDeityType(),
                               date.clash(),
                               date.mansion() + date.mansionLuminary() + date.mansionAnimal(),
                               date.pengZuStem(),
                               date.pengZuBranch()};
  for (const auto& text : texts) sink += text.size();
  sink += date.suitable().size() + date.unsuitable().size();
}

template <typename Work>
double microsecondsPerRun(int runs, Work work) {
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) work(i);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / runs;
}

}  // namespace

int main() {
  // Cold: the first use of a year nobody asked for yet; a June needs that one year only.
  Calendar coldCalendar;
  const double coldMonth =
      microsecondsPerRun(200, [&](int i) { monthOfDayData(coldCalendar, 1901 + i, 6); });
  const double coldYear = microsecondsPerRun(200, [&](int i) {
    sink += static_cast<std::size_t>(coldCalendar.lunarDate(2301 + i, 6, 15).day());
  });

  Calendar calendar;
  monthOfDayData(calendar, 2025, 6);
  monthOfDayData(calendar, 2025, 7);
  const double warmMonth =
      microsecondsPerRun(20000, [&](int) { monthOfDayData(calendar, 2025, 6); });
  const double warmAlmanac =
      microsecondsPerRun(200000, [&](int i) { almanacOfDay(calendar, 2025, 6, 1 + i % 30); });

  std::printf("cold_year_us %.1f\n", coldYear);
  std::printf("cold_month_us %.1f\n", coldMonth);
  std::printf("warm_month_us %.2f\n", warmMonth);
  std::printf("almanac_us %.3f\n", warmAlmanac);
  std::fprintf(stderr, "(checksum %zu)\n", sink);
  return 0;
}
