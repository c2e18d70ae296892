#pragma once
#include <span>

namespace chinesecal {

// One periodic term A·cos(B + C·τ) of a VSOP87 series, τ in Julian millennia from J2000.
struct Vsop87Term {
  double amplitude;
  double phase;
  double frequency;
};

// The Earth's heliocentric coordinates referred to the mean ecliptic and equinox of date
// (VSOP87D), truncated to the terms that matter at the arc-second level. Index = power of τ;
// amplitudes are in units of 1e-8 radian (longitude, latitude) or 1e-8 AU (radius).
std::span<const std::span<const Vsop87Term>> earthLongitudeSeries();
std::span<const std::span<const Vsop87Term>> earthLatitudeSeries();
std::span<const std::span<const Vsop87Term>> earthRadiusSeries();

}  // namespace chinesecal
