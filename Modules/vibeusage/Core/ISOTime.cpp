/*
 * Turns ISO 8601 time stamps into milliseconds since 1970, and finds the local midnight that began
 * a given moment's day. Both parsers cut fields from fixed positions, give none at the first one
 * that does not read, and leave the calendar arithmetic to civilMs. The strict one also checks
 * ranges and takes numeric zone offsets; the fast one takes only a closing Z.
 */
#include "vibeusage/Core/ISOTime.h"

#include <ctime>

namespace vibeusage {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at [at, at + count); none when any is not a digit.
std::optional<std::int64_t> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Milliseconds of a fraction given as k digits; none when the digits do not fit 64 bits.
std::optional<std::int64_t> fractionMs(std::string_view fraction) {
    const std::size_t k = fraction.size();
    // Eighteen digits stay below 10^18, so the sum built in digits cannot overflow 64 bits.
    if (k == 0 || k > 18) return std::nullopt;
    auto value = digits(fraction, 0, k);
    if (!value) return std::nullopt;
    std::int64_t f = *value;
    if (k < 3) {
        // A short fraction is scaled up: "5" becomes 500 ms.
        for (std::size_t i = k; i < 3; ++i) f *= 10;
        return f;
    }
    // Further digits are cut off, not rounded: "1239" gives 123 ms.
    for (std::size_t i = 3; i < k; ++i) f /= 10;
    return f;
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::int64_t daysInMonth(std::int64_t y, std::int64_t m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

}  // namespace

std::int64_t civilMs(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t minute,
                     std::int64_t second) {
    // Days from civil: years counted from March, eras of 400 years. Fields are not range
    // checked, so month 13 lands in January of the next year and February 30 in March.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    // Rounds down for negative years too, which keeps yoe within 0...399: y = -1 gives era -1 and
    // yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // March is month 0 and February 11, so a leap day falls at the end of the counted year and
    // shifts no other month.
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Makes 1970-01-01 day 0: era 4 gives 584388 and doe is 135080, together 719468.
    const std::int64_t days = era * 146097 + doe - 719468;
    return ((days * 24 + hour) * 60 + minute) * 60'000 + second * 1000;
}

std::optional<std::int64_t> fastISOms(std::string_view t) {
    const std::size_t n = t.size();
    // The length test comes first because the fixed indexes rely on it.
    if (n < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[n - 1] != 'Z')
        return std::nullopt;
    auto year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
    auto hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    std::int64_t ms = 0;
    if (n > 20) {
        // At least one digit must stand between the point and the Z.
        if (t[19] != '.' || n < 22) return std::nullopt;
        auto fraction = fractionMs(t.substr(20, n - 21));
        if (!fraction) return std::nullopt;
        ms = *fraction;
    }
    return civilMs(*year, *month, *day, *hour, *minute, *second) + ms;
}

std::optional<std::int64_t> isoMs(std::string_view t) {
    if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    auto year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
    auto hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // The month is tested before daysInMonth runs, since that indexes its table by month.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;

    std::size_t at = 19;
    std::int64_t ms = 0;
    if (t[at] == '.') {
        std::size_t end = at + 1;
        while (end < t.size() && isDigit(t[end])) ++end;
        auto fraction = fractionMs(t.substr(at + 1, end - at - 1));
        if (!fraction) return std::nullopt;
        ms = *fraction;
        at = end;
    }
    std::int64_t offsetMinutes = 0;
    // Whatever is left must be exactly a zone, so a missing zone or trailing text gives none.
    const std::string_view zone = t.substr(at);
    if (zone == "Z") {
        offsetMinutes = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        auto h = digits(zone, 1, 2), m = digits(zone, 4, 2);
        if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
        // The sign covers the minutes too: "-03:30" is -210.
        offsetMinutes = (*h * 60 + *m) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // Local time runs ahead of UTC by the offset, hence the subtraction: 08:00+08:00 is 00:00 UTC.
    return civilMs(*year, *month, *day, *hour, *minute, *second) + ms - offsetMinutes * 60'000;
}

// The day is that of the machine's own time zone, not UTC.
std::int64_t todayStartMs(std::int64_t nowMs) {
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;  // midnight may lie on the other side of a daylight-saving change
    return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

}  // namespace vibeusage
