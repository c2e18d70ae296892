#pragma once

namespace chinesecal {

// Apparent geocentric longitude of the Sun in degrees [0, 360) for an instant in Julian
// Ephemeris Days: VSOP87 Earth, FK5 frame correction, nutation and annual aberration.
double apparentSolarLongitude(double jde);

}  // namespace chinesecal
