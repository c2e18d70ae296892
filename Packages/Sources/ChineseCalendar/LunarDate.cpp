/*
 * Derives the names and almanac texts of a day from the few numbers stored in it. Calendar fills
 * those numbers; most methods here pass the sexagenary day index, often with the month branch, to
 * a lookup. Results are returned by value and not cached, so a repeated call repeats the lookup.
 */
#include "ChineseCalendar/LunarDate.h"

#include "ChineseCalendar/Almanac/Activities.h"
#include "ChineseCalendar/Almanac/ChineseNames.h"
#include "ChineseCalendar/Almanac/DayDeity.h"
#include "ChineseCalendar/Almanac/DayOfficer.h"
#include "ChineseCalendar/Almanac/Mansions.h"
#include "ChineseCalendar/Almanac/Sexagenary.h"
#include "ChineseCalendar/Astronomy/JulianDay.h"
#include "ChineseCalendar/Astronomy/SolarTerms.h"
#include "ChineseCalendar/Calendar.h"

namespace chinesecal {

LunarDate LunarDate::fromSolar(int year, int month, int day) {
  return Calendar::shared().lunarDate(year, month, day);
}

int LunarDate::weekday() const { return weekdayOf(julianDay_); }

std::string LunarDate::monthName() const { return lunarMonthName(lunarMonth_); }
std::string LunarDate::dayName() const { return std::string(lunarDayName(lunarDay_)); }

// Year 4 of the common era was 甲子; the lunar year, not the Gregorian one, names the year.
std::string LunarDate::yearGanzhi() const { return ganzhiName(cycleOf(lunarYear_ - 4)); }
// Lunar year 2024 gives 2020, which is 40 in the cycle of 60 and branch 4, 辰, hence 龙. January
// 2024 still has lunar year 2023 and gives 兔.
std::string LunarDate::zodiac() const {
  return std::string(zodiacOfBranch(branchOf(cycleOf(lunarYear_ - 4))));
}

std::string LunarDate::dayGanzhi() const { return ganzhiName(dayCycle_); }
std::string LunarDate::dayNayin() const { return std::string(nayinOf(dayCycle_)); }

// The day cycle fixes the day modulo 4 and the weekday modulo 7, so together they single out one
// of the 28 mansions.
std::string LunarDate::mansion() const {
  return std::string(mansionOfDay(dayCycle_, weekday()).name);
}
std::string LunarDate::mansionLuminary() const {
  return std::string(mansionOfDay(dayCycle_, weekday()).luminary);
}
std::string LunarDate::mansionAnimal() const {
  return std::string(mansionOfDay(dayCycle_, weekday()).animal);
}

// Counts from the month branch set by the sectional terms, not from the lunar month number.
std::string LunarDate::dayOfficer() const {
  return std::string(dayOfficerName(dayOfficerOf(branchOf(dayCycle_), sectionalBranch_)));
}
std::string LunarDate::dayDeity() const {
  return std::string(dayDeityOf(branchOf(dayCycle_), sectionalBranch_).name);
}
std::string LunarDate::dayDeityType() const {
  return std::string(dayDeityOf(branchOf(dayCycle_), sectionalBranch_).pathName());
}
std::string LunarDate::clash() const { return clashText(dayCycle_); }
std::string LunarDate::pengZuStem() const { return std::string(pengZuOfStem(stemOf(dayCycle_))); }
std::string LunarDate::pengZuBranch() const {
  return std::string(pengZuOfBranch(branchOf(dayCycle_)));
}

// The -1 of a day without a term must be caught here, because solarTermName indexes its array
// unchecked.
std::string LunarDate::solarTerm() const {
  return termIndex_ < 0 ? std::string() : std::string(solarTermName(termIndex_));
}

std::vector<std::string> LunarDate::suitable() const {
  return activitiesOf(sectionalBranch_, dayCycle_).suitable;
}
std::vector<std::string> LunarDate::unsuitable() const {
  return activitiesOf(sectionalBranch_, dayCycle_).unsuitable;
}

}  // namespace chinesecal
