#pragma once
// What the month card shows for a Gregorian day: the short lunar label, the festival, the
// solar term, the holiday mark and the almanac. Stateless: every call recomputes through the
// Chinese calendar library, whose InvalidDate escapes for dates it does not cover.
#include "calendar/Core/CivilCalendar.h"
#include "calendar/Core/HolidayMap.h"
#include "calendar/Shared/CalTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace calendar {

struct ShortLabel {
    std::string label;
    std::optional<std::string> festival;
};

class LunarCalc {
public:
    static std::optional<std::string> lunarFestival(int month, int day, bool leap);
    static std::optional<std::string> solarFestival(int month, int day);
    static ShortLabel shortLabel(int year, int month, int day);
    static std::optional<std::string> term(int year, int month, int day);
    // Throws chinesecal::InvalidDate for a year outside 1-9999 or a month outside 1-12.
    static MonthInfo monthInfo(std::int64_t year, std::int64_t month, const HolidayMap& holidays);
    static TodayInfo todayInfo(std::int64_t epochMs);
    static AlmanacFull almanac(int year, int month, int day);
    // "2025-1-5" and "2025-01-05-x" read; anything that does not leave exactly three numbers
    // throws RPCError -32602 "日期格式应为 YYYY-MM-DD".
    static CivilDay parseAlmanacDate(const std::string& date);
};

}  // namespace calendar
