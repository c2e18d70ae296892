#include "ChineseCalendar/Astronomy/BeijingTime.h"

#include <cmath>

#include "ChineseCalendar/Astronomy/DeltaT.h"

namespace chinesecal {

double decimalYearOf(double jde) { return 2000.0 + (jde - 2451545.0) / 365.2425; }

std::int64_t beijingDayOf(double jde) {
  const double universal = jde - deltaTSeconds(decimalYearOf(jde)) / 86400.0;
  // A Julian Date starts at noon; +0.5 moves the day boundary to midnight.
  return static_cast<std::int64_t>(std::floor(universal + 8.0 / 24.0 + 0.5));
}

}  // namespace chinesecal
