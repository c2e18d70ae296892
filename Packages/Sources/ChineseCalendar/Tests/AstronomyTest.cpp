/*
 * Checks the astronomy functions against reference figures and against properties that must hold
 * over long ranges. Single values cover solar longitude, a new moon and published event times;
 * sweeps cover spacing, continuity and round trips. Event times go through one helper that turns a
 * dynamical-time instant into minutes of a UTC+8 day.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ChineseCalendar/Astronomy/BeijingTime.h"
#include "ChineseCalendar/Astronomy/DeltaT.h"
#include "ChineseCalendar/Astronomy/JulianDay.h"
#include "ChineseCalendar/Astronomy/NewMoon.h"
#include "ChineseCalendar/Astronomy/SolarLongitude.h"
#include "ChineseCalendar/Astronomy/SolarTerms.h"

namespace chinesecal {
namespace {

// UTC+8 wall-clock minutes since the start of the given civil day.
double beijingMinutesFrom(double jde, int year, int month, int day) {
  // Delta T is dynamical minus universal time in seconds, so it is scaled to days and subtracted.
  const double universal = jde - deltaTSeconds(decimalYearOf(jde)) / 86400.0;
  // A Julian Day Number belongs to the noon of its civil day; midnight is half a day earlier.
  const double civilStart = static_cast<double>(julianDayNumber(year, month, day)) - 0.5;
  // The result is not wrapped, so an event on the wrong date is off by 1440 minutes and fails.
  return (universal + 8.0 / 24.0 - civilStart) * 1440.0;
}

TEST(SolarLongitude, MatchesTheWorkedExampleToATenthOfAnArcSecond) {
  // 1992-10-13 0h TT: 199°54′21.818″ from the full VSOP87 and IAU 1980 nutation.
  const double expected = 199.0 + 54.0 / 60.0 + 21.818 / 3600.0;
  // A tenth of an arc-second is about 2.4 seconds of the Sun's motion.
  EXPECT_NEAR(apparentSolarLongitude(2448908.5), expected, 0.1 / 3600.0);
}

TEST(NewMoon, MatchesTheWorkedExampleOfFebruary1977) {
  EXPECT_NEAR(newMoonJde(-283), 2443192.65118, 1e-5);
  // The input lies about 0.05 day before that new moon, so rounding down instead of to the nearest
  // would give -284.
  EXPECT_EQ(lunationNear(2443192.6), -283);
}

struct Instant {
  const char* what;
  double jde;
  int year, month, day;  // UTC+8 civil day
  double minutes;        // UTC+8 time of day, from published almanacs
};

TEST(EventTimes, FallWithinTwoMinutesOfThePublishedUtc8Times) {
  const Instant cases[] = {
      {"立春 2024", solarTermJde(2024, 2), 2024, 2, 4, 16 * 60 + 27},
      {"春分 2024", solarTermJde(2024, 5), 2024, 3, 20, 11 * 60 + 6},
      // 20 June in UT but already 21 June in UTC+8.
      {"夏至 2024", solarTermJde(2024, 11), 2024, 6, 21, 4 * 60 + 51},
      {"冬至 2024", solarTermJde(2024, 23), 2024, 12, 21, 17 * 60 + 20},
      {"new moon before 春节 2023", newMoonJde(lunationNear(2459966.0)), 2023, 1, 22, 4 * 60 + 53},
      {"new moon before 春节 2024", newMoonJde(lunationNear(2460350.0)), 2024, 2, 10, 6 * 60 + 59},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(beijingMinutesFrom(c.jde, c.year, c.month, c.day), c.minutes, 2.0) << c.what;
    // Checks the rounding to a civil day separately, as the month and term rules work with whole
    // days.
    EXPECT_EQ(beijingDayOf(c.jde), julianDayNumber(c.year, c.month, c.day)) << c.what;
  }
}

TEST(SolarTerms, EveryTermOfAYearSitsOnItsLongitudeInOrder) {
  for (int year : {1, 1900, 2024, 9999}) {
    double previous = 0;
    for (int i = 0; i < kTermCount; ++i) {
      const double jde = solarTermJde(year, i);
      double miss = apparentSolarLongitude(jde) - solarTermLongitude(i);
      // Folds the difference to the nearest turn: for 春分, whose target is 0°, a longitude of
      // 359.999999° counts as -0.000001°.
      miss -= 360.0 * std::round(miss / 360.0);
      EXPECT_NEAR(miss, 0.0, 0.01 / 3600.0) << year << " " << solarTermName(i);
      if (i > 0) {
        // The mean step is 365.2422 / 24 days; the one-day margin allows for the Earth's uneven
        // speed on its orbit.
        EXPECT_NEAR(jde - previous, 15.2, 1.0) << year << " " << solarTermName(i);
      }
      previous = jde;
    }
  }
}

TEST(NewMoon, LunationsStaySynodicAcrossTheWholeRange) {
  // From year 1 to 10000 every lunation lasts 29.27-29.84 days; a sign slip in any periodic
  // term or a runaway secular term would break the bound somewhere.
  for (long k = lunationNear(1721426.0); k < lunationNear(5373850.0); k += 37) {
    const double length = newMoonJde(k + 1) - newMoonJde(k);
    ASSERT_GT(length, 29.25) << k;
    ASSERT_LT(length, 29.86) << k;
  }
}

TEST(DeltaT, IsContinuousAcrossThePiecesOfTheFit) {
  for (double boundary : {-500.0, 500.0, 1600.0, 1700.0, 1800.0, 1860.0, 1900.0, 1920.0, 1941.0,
                          1961.0, 1986.0, 2005.0, 2050.0, 2150.0}) {
    // The two probes lie about a minute apart in time, so a difference above 2 seconds means the
    // pieces do not meet.
    EXPECT_NEAR(deltaTSeconds(boundary - 1e-6), deltaTSeconds(boundary + 1e-6), 2.0) << boundary;
  }
  EXPECT_NEAR(deltaTSeconds(2000.0), 63.8, 0.5);
  EXPECT_NEAR(deltaTSeconds(1900.0), -2.8, 0.5);
}

TEST(JulianDay, RoundTripsAndKnowsItsAnchors) {
  EXPECT_EQ(julianDayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(julianDayNumber(1, 1, 1), 1721426);
  EXPECT_EQ(weekdayOf(julianDayNumber(2000, 1, 1)), 6);  // a Saturday
  EXPECT_EQ(weekdayOf(julianDayNumber(2024, 9, 1)), 0);  // a Sunday
  for (std::int64_t jdn = julianDayNumber(1, 1, 1); jdn <= julianDayNumber(9999, 12, 31);
       jdn += 97) {
    const CivilDate date = civilDateOf(jdn);
    ASSERT_EQ(julianDayNumber(date.year, date.month, date.day), jdn);
    // The round trip alone could accept a day such as 30 February if the conversion carried it
    // over into March.
    ASSERT_LE(date.day, daysInMonth(date.year, date.month));
  }
  // 1900 divides by 100 but not by 400, so it is a common year; 2000 divides by 400 and is a leap
  // year.
  EXPECT_EQ(daysInMonth(1900, 2), 28);
  EXPECT_EQ(daysInMonth(2000, 2), 29);
  EXPECT_EQ(daysInMonth(2024, 2), 29);
}

}  // namespace
}  // namespace chinesecal
