#pragma once
#include <array>
#include <string_view>

namespace chinesecal {

// The 24 solar terms in the order they fall in a Gregorian year: index 0 is 小寒 (Sun at
// 285°), each next term 15° further, index 23 is 冬至 (270°). Even indices are the sectional
// terms (节) that open the months of the farmer's year; odd ones are the principal terms (中气).
inline constexpr int kTermCount = 24;
inline constexpr int kWinterSolstice = 23;

std::string_view solarTermName(int index);
double solarTermLongitude(int index);
inline bool isPrincipalTerm(int index) { return index % 2 == 1; }

// Instant (Julian Ephemeris Day) of term `index` in Gregorian year `year`.
double solarTermJde(int year, int index);

}  // namespace chinesecal
