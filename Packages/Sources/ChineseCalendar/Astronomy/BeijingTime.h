#pragma once
#include <cstdint>

namespace chinesecal {

// The civil day (Julian Day Number) in UTC+8 that contains an instant given in Terrestrial
// Time (a Julian Ephemeris Day). The calendar is reckoned in UTC+8 for every year.
std::int64_t beijingDayOf(double jde);

// Decimal Gregorian year of an instant, precise enough for slowly varying series like ΔT.
double decimalYearOf(double jde);

}  // namespace chinesecal
