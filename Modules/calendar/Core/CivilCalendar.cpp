/*
 * Does date arithmetic on plain year, month and day values, and turns clock instants into local
 * dates. Weekdays come from a count of days since 1970 and need no time zone; only localMoment,
 * and todayText through it, depend on the system's zone.
 */
#include "calendar/Core/CivilCalendar.h"

#include "calendar/Shared/CalTypes.h"

#include <ctime>

namespace calendar {
namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 1970-01-01 (Howard Hinnant's days_from_civil).
std::int64_t daysFromCivil(CivilDay date) {
    // Years are counted from March, so that a leap day comes last and January and February belong
    // to the year before. 1970-01-01 has y = 1969, era 4, yearOfEra 369, dayOfYear 306 and
    // dayOfEra 135080; 584388 + 135080 - 719468 = 0.
    std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t m = date.month;
    const std::int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps a month outside 1 to 12 from indexing past the table.
    if (month < 1 || month > 12) return 30;
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

int weekdayOf(CivilDay date) {
    // 1970-01-01 was a Thursday.
    const std::int64_t weekday = (daysFromCivil(date) + 4) % 7;
    // The remainder takes the sign of the dividend: 1969-12-27 is day -5, which gives -1 and then
    // 6, a Saturday.
    return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

CivilDay nextDay(CivilDay date) {
    if (date.day < daysInMonth(date.year, date.month)) return {date.year, date.month, date.day + 1};
    if (date.month < 12) return {date.year, date.month + 1, 1};
    return {date.year + 1, 1, 1};
}

LocalMoment localMoment(std::int64_t epochMs) {
    std::int64_t seconds = epochMs / 1000;
    if (epochMs % 1000 < 0) --seconds;  // floor, so that instants before 1970 keep their second
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The reentrant form, because the sync thread and the timer tasks may convert times at once
    // and localtime shares one static buffer.
    localtime_r(&instant, &local);
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour * 60 + local.tm_min};
}

std::string todayText(const zent::Clock& clock) {
    const CivilDay today = localMoment(clock.nowMs()).date;
    return formatDate(today.year, today.month, today.day);
}

}  // namespace calendar
