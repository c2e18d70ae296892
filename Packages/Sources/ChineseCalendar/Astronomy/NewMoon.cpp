/*
 * Computes the instant of a new moon from its lunation number, and estimates the lunation number
 * near a given instant. newMoonJde takes a polynomial for the mean new moon, then adds periodic
 * terms for the Sun and Moon, then the small planetary ones. lunationNear inverts only the mean
 * month and skips these corrections, so a caller that needs the new moon just before or after an
 * instant must compare it with newMoonJde for the neighbouring lunations.
 */
#include "ChineseCalendar/Astronomy/NewMoon.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace chinesecal {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
// Mean new moon of lunation 0, in January 2000; earlier lunations have negative numbers.
constexpr double kEpoch = 2451550.09766;
constexpr double kSynodicMonth = 29.530588861;

// One sine term: the amplitude is in days, the base angle and its growth per lunation in degrees.
struct PlanetaryArgument {
  double amplitude;
  double base;
  double perLunation;
};

// Perturbations of the Moon's motion by the planets (and one secular T² term on A1).
constexpr PlanetaryArgument kPlanetary[] = {
    {0.000325, 299.77, 0.107408},  {0.000165, 251.88, 0.016321}, {0.000164, 251.83, 26.651886},
    {0.000126, 349.42, 36.412478}, {0.000110, 84.66, 18.206239}, {0.000062, 141.74, 53.303771},
    {0.000060, 207.14, 2.453732},  {0.000056, 154.84, 7.306860}, {0.000047, 34.52, 27.261239},
    {0.000042, 207.19, 0.121824},  {0.000040, 291.34, 1.844379}, {0.000037, 161.72, 24.198154},
    {0.000035, 239.56, 25.513099}, {0.000023, 331.55, 3.592518},
};

}  // namespace

double newMoonJde(long lunation) {
  const double k = static_cast<double>(lunation);
  // A Julian century holds about 1236.85 lunations, so t is the time from the epoch in centuries.
  const double t = k / 1236.85;
  const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  double jde = kEpoch + kSynodicMonth * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;

  // The Earth's orbital eccentricity shrinks; terms in the Sun's anomaly scale with it.
  const double e = 1.0 - 0.002516 * t - 0.0000074 * t2;
  // The polynomials give degrees; kRad converts them because std::sin takes radians.
  const double sunAnomaly = (2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3) * kRad;
  const double moonAnomaly =
      (201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4) * kRad;
  const double latitude =
      (160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4) * kRad;
  const double node = (124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3) * kRad;
  const double m = sunAnomaly, mp = moonAnomaly, f = latitude;

  // These amplitudes are days as well: the largest, 0.40720, moves the instant by up to about 9.8
  // hours.
  jde += -0.40720 * std::sin(mp) + 0.17241 * e * std::sin(m) + 0.01608 * std::sin(2 * mp) +
         0.01039 * std::sin(2 * f) + 0.00739 * e * std::sin(mp - m) -
         0.00514 * e * std::sin(mp + m) + 0.00208 * e * e * std::sin(2 * m) -
         0.00111 * std::sin(mp - 2 * f) - 0.00057 * std::sin(mp + 2 * f) +
         0.00056 * e * std::sin(2 * mp + m) - 0.00042 * std::sin(3 * mp) +
         0.00042 * e * std::sin(m + 2 * f) + 0.00038 * e * std::sin(m - 2 * f) -
         0.00024 * e * std::sin(2 * mp - m) - 0.00017 * std::sin(node) -
         0.00007 * std::sin(mp + 2 * m) + 0.00004 * std::sin(2 * mp - 2 * f) +
         0.00004 * std::sin(3 * m) + 0.00003 * std::sin(mp + m - 2 * f) +
         0.00003 * std::sin(2 * mp + 2 * f) - 0.00003 * std::sin(mp + m + 2 * f) +
         0.00003 * std::sin(mp - m + 2 * f) - 0.00002 * std::sin(mp - m - 2 * f) -
         0.00002 * std::sin(3 * mp + m) + 0.00002 * std::sin(4 * mp);

  for (std::size_t i = 0; i < std::size(kPlanetary); ++i) {
    double argument = kPlanetary[i].base + kPlanetary[i].perLunation * k;
    // Only the first row has a quadratic part, and it is found by position, so that row must stay
    // first in kPlanetary.
    if (i == 0) argument -= 0.009173 * t2;
    jde += kPlanetary[i].amplitude * std::sin(argument * kRad);
  }
  return jde;
}

// Rounds to the nearest mean new moon: 14 days after the epoch still gives 0, 15 days give 1.
long lunationNear(double jde) { return std::lround((jde - kEpoch) / kSynodicMonth); }

}  // namespace chinesecal
