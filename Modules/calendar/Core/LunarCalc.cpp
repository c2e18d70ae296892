/*
 * Turns Gregorian dates into lunar labels, festivals, solar terms and almanac entries. The
 * calendar library converts the dates by way of lunarOf(), while the festival names come from the
 * two tables here. monthInfo() first has the library check the year and month, then builds each
 * day from shortLabel() and term() and adds what the holiday map says of it. todayInfo() takes its
 * festival from shortLabel() too, so both views agree on which one wins.
 */
#include "calendar/Core/LunarCalc.h"

#include "calendar/Core/CivilCalendar.h"

#include "ChineseCalendar/Calendar.h"
#include "ChineseCalendar/InvalidDate.h"
#include "ZentProto/RPC.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

namespace calendar {
namespace {

struct FestivalRow {
    int month;
    int day;
    const char* name;
};

// Keyed by lunar month and day. 除夕 cannot be a row, because the last lunar month ends on its 29th
// or its 30th; isLunarNewYearsEve() finds it instead.
constexpr FestivalRow lunarFestivals[] = {
    {1, 1, "春节"}, {1, 15, "元宵"}, {2, 2, "龙抬头"}, {5, 5, "端午"},  {7, 7, "七夕"},
    {7, 15, "中元"}, {8, 15, "中秋"}, {9, 9, "重阳"},   {12, 8, "腊八"}, {12, 23, "小年"},
};

constexpr FestivalRow solarFestivals[] = {
    {1, 1, "元旦"},   {2, 14, "情人节"}, {3, 8, "妇女节"}, {3, 12, "植树节"}, {5, 1, "劳动节"},  {5, 4, "青年节"},
    {6, 1, "儿童节"}, {7, 1, "建党节"},  {8, 1, "建军节"}, {9, 10, "教师节"}, {10, 1, "国庆"}, {12, 25, "圣诞节"},
};

std::optional<std::string> lookUp(const auto& table, int month, int day) {
    for (const FestivalRow& row : table)
        if (row.month == month && row.day == day) return row.name;
    return std::nullopt;
}

chinesecal::LunarDate lunarOf(int year, int month, int day) {
    return chinesecal::Calendar::shared().lunarDate(year, month, day);
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Requests carry 64-bit numbers; anything beyond int is out of the library's range anyway.
int narrow(std::int64_t value) {
    // Clamped, not just cast: a cast would turn month 4294967297 into 1 and answer for January,
    // while the clamped value is still refused by the calendar.
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

bool isLunarNewYearsEve(int year, int month, int day) {
    // The eve is known by the day after it: 2025-01-28 counts because 2025-01-29 is day 1 of lunar
    // month 1.
    const CivilDay following = nextDay({year, month, day});
    try {
        const auto lunar = lunarOf(following.year, following.month, following.day);
        return lunar.month() == 1 && lunar.day() == 1;
    } catch (const chinesecal::InvalidDate&) {
        return false;  // 9999-12-31 has no following day in the library's range
    }
}

}  // namespace

std::optional<std::string> LunarCalc::lunarFestival(int month, int day, bool leap) {
    // A leap month repeats the number of the month before it, so without this its festivals would
    // be shown twice in one year.
    if (leap) return std::nullopt;
    return lookUp(lunarFestivals, month, day);
}

std::optional<std::string> LunarCalc::solarFestival(int month, int day) {
    return lookUp(solarFestivals, month, day);
}

// One festival at most is given, looked for in the order lunar, New Year's Eve, solar. On
// 2020-10-01, which is lunar 8/15, the answer is 中秋 and not 国庆.
ShortLabel LunarCalc::shortLabel(int year, int month, int day) {
    const auto lunar = lunarOf(year, month, day);
    ShortLabel out;
    // The first day of a lunar month shows the month's name, the others their day's name.
    out.label = lunar.day() == 1 ? lunar.monthName() + "月" : lunar.dayName();
    // The library marks a leap month by a negative number, so -6 becomes month 6 with the leap
    // flag set.
    const int lunarMonth = lunar.month() < 0 ? -lunar.month() : lunar.month();
    out.festival = lunarFestival(lunarMonth, lunar.day(), lunar.month() < 0);
    if (!out.festival && isLunarNewYearsEve(year, month, day)) out.festival = "除夕";
    if (!out.festival) out.festival = solarFestival(month, day);
    return out;
}

std::optional<std::string> LunarCalc::term(int year, int month, int day) {
    return nonEmpty(lunarOf(year, month, day).solarTerm());
}

MonthInfo LunarCalc::monthInfo(std::int64_t year, std::int64_t month, const HolidayMap& holidays) {
    const int y = narrow(year);
    const int m = narrow(month);
    // Must stay ahead of the weekday and month-length calls, which would otherwise be given
    // unchecked numbers.
    lunarOf(y, m, 1);  // refuses a year or month the calendar does not have
    MonthInfo info;
    info.year = year;
    info.month = month;
    info.firstWeekday = weekdayOf({y, m, 1});
    const int count = daysInMonth(y, m);
    info.days.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        ShortLabel label = shortLabel(y, m, i);
        DayInfo day;
        day.day = i;
        day.lunar = std::move(label.label);
        day.festival = std::move(label.festival);
        day.term = term(y, m, i);
        // The map is keyed by the padded date text. A day without an entry keeps both fields
        // absent, which is not the same as off being false.
        if (auto entry = holidays.find(formatDate(y, m, i)); entry != holidays.end()) {
            day.off = entry->second.off;
            day.holidayName = entry->second.name;
        }
        info.days.push_back(std::move(day));
    }
    return info;
}

TodayInfo LunarCalc::todayInfo(std::int64_t epochMs) {
    const CivilDay today = localMoment(epochMs).date;
    const auto lunar = lunarOf(today.year, today.month, today.day);
    TodayInfo info;
    info.date = formatDate(today.year, today.month, today.day);
    info.lunar = lunar.monthName() + "月" + lunar.dayName();
    info.ganzhi = lunar.yearGanzhi() + "年";
    info.zodiac = lunar.zodiac();
    info.festival = shortLabel(today.year, today.month, today.day).festival;
    info.term = nonEmpty(lunar.solarTerm());
    return info;
}

// The ganzhi here is the day's, while todayInfo() gives the year's.
AlmanacFull LunarCalc::almanac(int year, int month, int day) {
    const auto lunar = lunarOf(year, month, day);
    AlmanacFull out;
    out.ganzhi = lunar.dayGanzhi();
    out.nayin = lunar.dayNayin();
    out.zhixing = lunar.dayOfficer();
    out.tianshen = lunar.dayDeity();
    out.tianshenType = lunar.dayDeityType();
    out.chong = lunar.clash();
    out.xiu = lunar.mansion() + lunar.mansionLuminary() + lunar.mansionAnimal();
    out.yi = lunar.suitable();
    out.ji = lunar.unsuitable();
    out.pengzu = {lunar.pengZuStem(), lunar.pengZuBranch()};
    return out;
}

CivilDay LunarCalc::parseAlmanacDate(const std::string& date) {
    // Only the count of numbers is checked, not their ranges: "2025-13-40" comes back as it
    // stands. Since '-' always separates, no number is negative.
    std::vector<int> numbers;
    std::string_view rest = date;
    while (!rest.empty()) {
        const std::size_t dash = rest.find('-');
        const std::string_view piece = rest.substr(0, dash);
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
        // Empty pieces are skipped, so "2025--1-5" reads like "2025-1-5".
        if (piece.empty()) continue;
        int value = 0;
        // A piece counts only when all of it is one decimal number ("x" and "05x" are dropped).
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // A number too large for int sets the error and is dropped like any other bad piece.
        if (error == std::errc() && end == piece.data() + piece.size()) numbers.push_back(value);
    }
    if (numbers.size() != 3) throw zent::RPCError(zent::RPC::invalidParams, "日期格式应为 YYYY-MM-DD");
    return {numbers[0], numbers[1], numbers[2]};
}

}  // namespace calendar
