#pragma once

namespace chinesecal {

// TT - UT in seconds for a decimal year. Beyond the observed era this is an extrapolation
// (parabolic in the far past and future) and only keeps the calendar plausible there.
double deltaTSeconds(double decimalYear);

}  // namespace chinesecal
