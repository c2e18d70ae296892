#include "ChineseCalendar/Astronomy/SolarLongitude.h"

#include <cmath>
#include <numbers>

#include "ChineseCalendar/Astronomy/Nutation.h"
#include "ChineseCalendar/Astronomy/Vsop87Earth.h"

namespace chinesecal {

namespace {

double sumSeries(std::span<const std::span<const Vsop87Term>> series, double tau) {
  double total = 0.0;
  double power = 1.0;
  for (const auto& terms : series) {
    double sum = 0.0;
    for (const auto& term : terms)
      sum += term.amplitude * std::cos(term.phase + term.frequency * tau);
    total += sum * power;
    power *= tau;
  }
  return total * 1e-8;
}

}  // namespace

double apparentSolarLongitude(double jde) {
  constexpr double kDeg = 180.0 / std::numbers::pi;
  const double tau = (jde - 2451545.0) / 365250.0;
  const double heliocentric = sumSeries(earthLongitudeSeries(), tau);
  const double radius = sumSeries(earthRadiusSeries(), tau);
  // Seen from the Earth the Sun is opposite the Earth's heliocentric direction.
  double longitude = heliocentric * kDeg + 180.0;
  // VSOP87's dynamical equinox differs from the FK5 one by this small constant rotation.
  longitude -= 0.09033 / 3600.0;
  longitude += nutationInLongitude(jde);
  // Light takes about 8 minutes from the Sun, during which the Earth moves 20.5″.
  longitude -= 20.4898 / 3600.0 / radius;
  longitude = std::fmod(longitude, 360.0);
  return longitude < 0 ? longitude + 360.0 : longitude;
}

}  // namespace chinesecal
