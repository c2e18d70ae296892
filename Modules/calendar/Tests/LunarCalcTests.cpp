// Month cells, today's header and the almanac, checked on dates whose lunar facts are known.
#include "calendar/Core/LunarCalc.h"

#include "ShanghaiTime.h"

#include "ChineseCalendar/Calendar.h"
#include "ChineseCalendar/InvalidDate.h"
#include "ZentProto/RPC.h"

#include <gtest/gtest.h>

namespace calendar {
namespace {

// Days count from 1 and the vector from 0. Day 0 would wrap to a huge index, which at() turns into
// an exception instead of a stray read.
const DayInfo& dayOf(const MonthInfo& month, int day) {
    return month.days.at(static_cast<std::size_t>(day - 1));
}

TEST(LunarCalc, MonthShapeFollowsTheGregorianCalendar) {
    struct Case {
        int year, month, firstWeekday, count;
    };
    // Weekdays count from Sunday as 0: 1 June 2025 is a Sunday and gives 0, 1 February 2025 a
    // Saturday and gives 6. February 2024 covers the leap day.
    for (const Case& c : {Case{2025, 6, 0, 30}, Case{2025, 2, 6, 28}, Case{2024, 2, 4, 29}, Case{2025, 1, 3, 31}}) {
        MonthInfo info = LunarCalc::monthInfo(c.year, c.month, {});
        EXPECT_EQ(info.year, c.year);
        EXPECT_EQ(info.month, c.month);
        EXPECT_EQ(info.firstWeekday, c.firstWeekday) << c.year << "-" << c.month;
        // An assertion that stops the test, since the loop below indexes c.count days and would
        // run past a shorter vector.
        ASSERT_EQ(info.days.size(), static_cast<std::size_t>(c.count)) << c.year << "-" << c.month;
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(info.days[static_cast<std::size_t>(i)].day, i + 1);
    }
}

TEST(LunarCalc, LabelsAndFestivals) {
    struct Case {
        int year, month, day;
        const char* label;
        std::optional<std::string> festival;
    };
    // 除夕 falls on the 29th in one row and the 30th in another, so it cannot be looked up as a
    // fixed lunar date; it depends on how long the twelfth month is.
    const Case cases[] = {
        {2025, 1, 29, "正月", "春节"},    // a lunar month's first day shows the month
        {2025, 1, 30, "初二", std::nullopt},
        {2025, 1, 28, "廿九", "除夕"},    // after a 29-day twelfth month
        {2024, 2, 9, "三十", "除夕"},     // after a 30-day one
        {2025, 7, 25, "闰六月", std::nullopt},  // a leap month keeps its mark
        {2006, 8, 30, "初七", std::nullopt},    // seventh of a leap seventh month: no 七夕
        {2006, 7, 31, "初七", "七夕"},
        {2020, 10, 1, "十五", "中秋"},    // the lunar festival wins over 国庆
        {2025, 10, 1, "初十", "国庆"},
        {2025, 2, 14, "十七", "情人节"},
    };
    for (const Case& c : cases) {
        ShortLabel label = LunarCalc::shortLabel(c.year, c.month, c.day);
        EXPECT_EQ(label.label, c.label) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(label.festival, c.festival) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(LunarCalc, FestivalTablesIgnoreLeapMonths) {
    // The lunar table takes a lunar month and day with a leap flag, the solar one a Gregorian
    // month and day. The same 7/7 has a festival or none depending on the flag alone.
    EXPECT_EQ(LunarCalc::lunarFestival(7, 7, false), "七夕");
    EXPECT_EQ(LunarCalc::lunarFestival(7, 7, true), std::nullopt);
    EXPECT_EQ(LunarCalc::lunarFestival(12, 23, false), "小年");
    EXPECT_EQ(LunarCalc::solarFestival(9, 10), "教师节");
    EXPECT_EQ(LunarCalc::solarFestival(9, 11), std::nullopt);
}

TEST(LunarCalc, HolidayEntriesAndTermsSitBesideTheFestival) {
    // Keys are zero-padded dates. One entry is a day off and the other a working day, so both
    // values of the flag reach the cells.
    HolidayMap holidays{{"2025-01-01", {"元旦", true}}, {"2025-01-26", {"春节(调休)", false}}};
    MonthInfo january = LunarCalc::monthInfo(2025, 1, holidays);
    // Festival and holidayName agree here but have different origins: the first comes from the
    // festival table, the second from the map passed in.
    EXPECT_EQ(dayOf(january, 1).festival, "元旦");
    EXPECT_EQ(dayOf(january, 1).off, true);
    EXPECT_EQ(dayOf(january, 1).holidayName, "元旦");
    EXPECT_EQ(dayOf(january, 26).off, false);
    EXPECT_EQ(dayOf(january, 26).holidayName, "春节(调休)");
    // The flag has three states: true for a day off, false for a make-up working day, and empty
    // when the schedule says nothing about the date.
    EXPECT_EQ(dayOf(january, 2).off, std::nullopt);
    EXPECT_EQ(dayOf(january, 2).holidayName, std::nullopt);
    // A term marks only the day it begins, so the 6th has none.
    EXPECT_EQ(dayOf(january, 5).term, "小寒");
    EXPECT_EQ(dayOf(january, 6).term, std::nullopt);

    MonthInfo february = LunarCalc::monthInfo(2025, 2, {});
    EXPECT_EQ(dayOf(february, 3).term, "立春");
    // 立春 is a solar term and must not show up as a festival as well.
    EXPECT_EQ(dayOf(february, 3).festival, std::nullopt);
}

TEST(LunarCalc, MonthsOutsideTheCalendarAreRefused) {
    EXPECT_THROW(LunarCalc::monthInfo(2025, 13, {}), chinesecal::InvalidDate);
    EXPECT_THROW(LunarCalc::monthInfo(2025, 0, {}), chinesecal::InvalidDate);
    EXPECT_THROW(LunarCalc::monthInfo(10000, 1, {}), chinesecal::InvalidDate);
    // A year too large for 32 bits must be refused too, not cut down to a smaller number on the
    // way in.
    EXPECT_THROW(LunarCalc::monthInfo(std::int64_t{1} << 40, 1, {}), chinesecal::InvalidDate);
    EXPECT_EQ(LunarCalc::monthInfo(9999, 12, {}).days.size(), 31u);  // its last day has no next day
}

TEST(LunarCalc, TodayReadsTheLocalDate) {
    // 2025-01-28 16:30 UTC is already the 29th in Shanghai.
    TodayInfo today = LunarCalc::todayInfo(testing::shanghaiMs(2025, 1, 29, 0, 30));
    EXPECT_EQ(today.date, "2025-01-29");
    EXPECT_EQ(today.lunar, "正月初一");
    EXPECT_EQ(today.ganzhi, "乙巳年");
    EXPECT_EQ(today.zodiac, "蛇");
    EXPECT_EQ(today.festival, "春节");
    EXPECT_EQ(today.term, std::nullopt);

    // One minute before midnight still belongs to the 3rd, the counterpart of the half past
    // midnight case above.
    TodayInfo spring = LunarCalc::todayInfo(testing::shanghaiMs(2025, 2, 3, 23, 59));
    EXPECT_EQ(spring.date, "2025-02-03");
    EXPECT_EQ(spring.term, "立春");
    EXPECT_EQ(spring.festival, std::nullopt);
}

TEST(LunarCalc, AlmanacJoinsTheLibrarysTexts) {
    // The expected values come from the same library, so this checks which texts are picked and
    // how they are joined, not whether the almanac itself is right.
    const auto lunar = chinesecal::Calendar::shared().lunarDate(2025, 3, 1);
    AlmanacFull almanac = LunarCalc::almanac(2025, 3, 1);
    EXPECT_EQ(almanac.ganzhi, lunar.dayGanzhi());
    // Three texts run together without a separator, in this order.
    EXPECT_EQ(almanac.xiu, lunar.mansion() + lunar.mansionLuminary() + lunar.mansionAnimal());
    EXPECT_EQ(almanac.pengzu, (std::vector<std::string>{lunar.pengZuStem(), lunar.pengZuBranch()}));
    EXPECT_EQ(almanac.tianshenType, lunar.dayDeityType());
    EXPECT_EQ(almanac.yi, lunar.suitable());
    EXPECT_EQ(almanac.ji, lunar.unsuitable());
    // Without this, two empty lists would also count as equal above.
    EXPECT_FALSE(almanac.yi.empty());
}

TEST(LunarCalc, AlmanacDatesNeedExactlyThreeNumbers) {
    // Pieces between dashes that are empty or not numbers are dropped, and exactly three numbers
    // must remain. So "2025--01-05" passes, while "2025-01-05-07" has four and "2025/01/05" none.
    EXPECT_EQ(LunarCalc::parseAlmanacDate("2025-01-05"), (CivilDay{2025, 1, 5}));
    EXPECT_EQ(LunarCalc::parseAlmanacDate("2025-1-5"), (CivilDay{2025, 1, 5}));
    EXPECT_EQ(LunarCalc::parseAlmanacDate("2025-01-05-x"), (CivilDay{2025, 1, 5}));
    EXPECT_EQ(LunarCalc::parseAlmanacDate("2025--01-05"), (CivilDay{2025, 1, 5}));
    for (const char* bad : {"2025/01/05", "2025-01", "2025-01-05-07", "", "today"}) {
        try {
            LunarCalc::parseAlmanacDate(bad);
            // Reached only when nothing was thrown; an exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << bad << " was accepted";
        } catch (const zent::RPCError& error) {
            EXPECT_EQ(error.code, -32602) << bad;
            EXPECT_EQ(error.message, "日期格式应为 YYYY-MM-DD") << bad;
        }
    }
}

}  // namespace
}  // namespace calendar
