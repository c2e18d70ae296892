#pragma once

namespace chinesecal {

// Instant (Julian Ephemeris Day) of new moon number k, counted from the new moon of
// 2000-01-06 (k = 0); negative k go back in time. Meeus's lunation series with the
// planetary corrections: within about half a minute of the full lunar theory near the
// present, slowly degrading over the millennia.
double newMoonJde(long k);

// The lunation number whose new moon lies nearest to an instant.
long lunationNear(double jde);

}  // namespace chinesecal
