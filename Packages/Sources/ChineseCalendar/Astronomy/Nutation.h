#pragma once

namespace chinesecal {

// Nutation in longitude, in degrees, for an instant in Julian Ephemeris Days: the IAU 1980
// series down to terms of 0.0005″, within a few thousandths of an arc-second of the full one.
double nutationInLongitude(double jde);

}  // namespace chinesecal
