/*
 * Adds up a table of sine terms to get the small periodic shift of longitudes along the ecliptic.
 * The instant becomes centuries from J2000, these give five lunar and solar angles, and each table
 * row mixes the angles into the argument of one sine. No state is kept between calls.
 */
#include "ChineseCalendar/Astronomy/Nutation.h"

#include <cmath>
#include <numbers>

namespace chinesecal {

namespace {

// Multiples of the Moon's elongation D, the Sun's anomaly M, the Moon's anomaly M', the
// Moon's argument of latitude F and the node Ω; amplitude in 0.0001″ (+ rate per century).
struct NutationTerm {
  signed char d, m, mp, f, node;
  double amplitude, rate;
};

// The row {-2, 0, 0, 2, 2, -13187, -1.6} stands for -1.3187″ · sin(-2D + 2F + 2Ω) at J2000.
constexpr NutationTerm kTerms[] = {
    {0, 0, 0, 0, 1, -171996, -174.2}, {-2, 0, 0, 2, 2, -13187, -1.6}, {0, 0, 0, 2, 2, -2274, -0.2},
    {0, 0, 0, 0, 2, 2062, 0.2}, {0, 1, 0, 0, 0, 1426, -3.4}, {0, 0, 1, 0, 0, 712, 0.1},
    {-2, 1, 0, 2, 2, -517, 1.2}, {0, 0, 0, 2, 1, -386, -0.4}, {0, 0, 1, 2, 2, -301, 0},
    {-2, -1, 0, 2, 2, 217, -0.5}, {-2, 0, 1, 0, 0, -158, 0}, {-2, 0, 0, 2, 1, 129, 0.1},
    {0, 0, -1, 2, 2, 123, 0}, {2, 0, 0, 0, 0, 63, 0}, {0, 0, 1, 0, 1, 63, 0.1},
    {2, 0, -1, 2, 2, -59, 0}, {0, 0, -1, 0, 1, -58, -0.1}, {0, 0, 1, 2, 1, -51, 0},
    {-2, 0, 2, 0, 0, 48, 0}, {0, 0, -2, 2, 1, 46, 0}, {2, 0, 0, 2, 2, -38, 0},
    {0, 0, 2, 2, 2, -31, 0}, {0, 0, 2, 0, 0, 29, 0}, {-2, 0, 1, 2, 2, 29, 0},
    {0, 0, 0, 2, 0, 26, 0}, {-2, 0, 0, 2, 0, -22, 0}, {0, 0, -1, 2, 1, 21, 0},
    {0, 2, 0, 0, 0, 17, -0.1}, {2, 0, -1, 0, 1, 16, 0}, {-2, 2, 0, 2, 2, -16, 0.1},
    {0, 1, 0, 0, 1, -15, 0}, {-2, 0, 1, 0, 1, -13, 0}, {0, -1, 0, 0, 1, -12, 0},
    {0, 0, 2, -2, 0, 11, 0}, {2, 0, -1, 2, 1, -10, 0}, {2, 0, 1, 2, 2, -8, 0},
    {0, 1, 0, 2, 2, 7, 0}, {-2, 1, 1, 0, 0, -7, 0}, {0, -1, 0, 2, 2, -7, 0},
    {2, 0, 0, 2, 1, -7, 0}, {2, 0, 1, 0, 0, 6, 0}, {-2, 0, 2, 2, 2, 6, 0},
    {-2, 0, 1, 2, 1, 6, 0}, {2, 0, -2, 0, 1, -6, 0}, {2, 0, 0, 0, 1, -6, 0},
    {0, -1, 1, 0, 0, 5, 0}, {-2, -1, 0, 2, 1, -5, 0}, {-2, 0, 0, 0, 1, -5, 0},
    {0, 0, 2, 2, 1, -5, 0},
};

}  // namespace

double nutationInLongitude(double jde) {
  constexpr double kRad = std::numbers::pi / 180.0;
  // Julian centuries, as the rates in the table require: 2488070 gives t = 1. The solar longitude
  // series counts in millennia instead.
  const double t = (jde - 2451545.0) / 36525.0;
  const double t2 = t * t, t3 = t2 * t;
  // The angles grow to many full turns and are not reduced, since the sine is periodic; only the
  // change to radians is needed.
  const double d = (297.85036 + 445267.111480 * t - 0.0019142 * t2 + t3 / 189474.0) * kRad;
  const double m = (357.52772 + 35999.050340 * t - 0.0001603 * t2 - t3 / 300000.0) * kRad;
  const double mp = (134.96298 + 477198.867398 * t + 0.0086972 * t2 + t3 / 56250.0) * kRad;
  const double f = (93.27191 + 483202.017538 * t - 0.0036825 * t2 + t3 / 327270.0) * kRad;
  const double node = (125.04452 - 1934.136261 * t + 0.0020708 * t2 + t3 / 450000.0) * kRad;

  double sum = 0.0;
  for (const auto& term : kTerms) {
    const double argument = term.d * d + term.m * m + term.mp * mp + term.f * f + term.node * node;
    sum += (term.amplitude + term.rate * t) * std::sin(argument);
  }
  // From table units to arc-seconds, then to degrees: -171996 becomes -17.1996″, about -0.00478°.
  return sum * 0.0001 / 3600.0;
}

}  // namespace chinesecal
