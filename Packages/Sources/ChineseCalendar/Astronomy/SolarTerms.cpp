#include "ChineseCalendar/Astronomy/SolarTerms.h"

#include <cmath>

#include "ChineseCalendar/Astronomy/JulianDay.h"
#include "ChineseCalendar/Astronomy/SolarLongitude.h"

namespace chinesecal {

namespace {

constexpr std::array<std::string_view, kTermCount> kNames = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至",
    "小暑", "大暑", "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};

constexpr double kTropicalYear = 365.2422;

}  // namespace

std::string_view solarTermName(int index) { return kNames[index]; }

double solarTermLongitude(int index) { return std::fmod(285.0 + 15.0 * index, 360.0); }

double solarTermJde(int year, int index) {
  const double target = solarTermLongitude(index);
  // 小寒 falls around 6 January; the Sun then moves about 15.2 days per term.
  double jde = static_cast<double>(julianDayNumber(year, 1, 6)) + index * kTropicalYear / 24.0;
  // Newton steps on the Sun's mean motion; three reach below a second, the fourth confirms.
  for (int step = 0; step < 6; ++step) {
    double miss = target - apparentSolarLongitude(jde);
    miss -= 360.0 * std::floor((miss + 180.0) / 360.0);
    jde += miss * kTropicalYear / 360.0;
    if (std::fabs(miss) < 1e-6) break;
  }
  return jde;
}

}  // namespace chinesecal
