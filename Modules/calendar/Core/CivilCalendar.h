#pragma once
// The Gregorian calendar and the local clock as the calendar module reads them.
#include "ZentBase/Clock.h"

#include <cstdint>
#include <string>

namespace calendar {

struct CivilDay {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const CivilDay&) const = default;
};

// Proleptic Gregorian arithmetic, free of time zones and daylight-saving gaps.
int daysInMonth(int year, int month);
int weekdayOf(CivilDay date);  // 0 = Sunday
CivilDay nextDay(CivilDay date);

// The local calendar day and minute of the day (hour × 60 + minute) of a wall-clock instant.
struct LocalMoment {
    CivilDay date;
    int minuteOfDay = 0;
};
LocalMoment localMoment(std::int64_t epochMs);

// Today's local date as "YYYY-MM-DD": what the reminders, the tray icon and the fortune use.
std::string todayText(const zent::Clock& clock);

}  // namespace calendar
