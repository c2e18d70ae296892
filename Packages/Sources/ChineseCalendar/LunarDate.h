#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace chinesecal {

class Calendar;

// One Gregorian day seen through the Chinese calendar: the lunar date and the day's almanac.
// A small value; every text is derived on demand from a handful of numbers.
class LunarDate {
 public:
  // Uses the process-wide calendar; throws InvalidDate for dates outside 1-9999.
  static LunarDate fromSolar(int year, int month, int day);

  int solarYear() const { return solarYear_; }
  int solarMonth() const { return solarMonth_; }
  int solarDay() const { return solarDay_; }
  int weekday() const;  // 0 = Sunday

  int year() const { return lunarYear_; }    // the lunar year, changing at 正月初一
  int month() const { return lunarMonth_; }  // 1-12, negative for a leap month
  int day() const { return lunarDay_; }      // 1-30
  bool isLeapMonth() const { return lunarMonth_ < 0; }
  int monthLength() const { return monthLength_; }  // 29 or 30

  std::string monthName() const;  // "正", "冬", "腊", "闰四" - without "月"
  std::string dayName() const;    // "初一" ... "三十"

  std::string yearGanzhi() const;  // "甲辰"
  std::string zodiac() const;      // "龙"
  std::string dayGanzhi() const;
  std::string dayNayin() const;

  std::string mansion() const;          // "角"
  std::string mansionLuminary() const;  // "木"
  std::string mansionAnimal() const;    // "蛟"

  std::string dayOfficer() const;    // "建" ... "闭"
  std::string dayDeity() const;      // "青龙" ...
  std::string dayDeityType() const;  // "黄道" or "黑道"
  std::string clash() const;         // "(壬辰)龙"
  std::string pengZuStem() const;
  std::string pengZuBranch() const;

  std::string solarTerm() const;  // the term that falls on this day, "" when none

  std::vector<std::string> suitable() const;    // 宜, never empty
  std::vector<std::string> unsuitable() const;  // 忌, never empty

 private:
  friend class Calendar;
  LunarDate() = default;

  int solarYear_ = 0, solarMonth_ = 0, solarDay_ = 0;
  std::int64_t julianDay_ = 0;
  int lunarYear_ = 0, lunarMonth_ = 0, lunarDay_ = 0, monthLength_ = 0;
  int dayCycle_ = 0;           // 0 = 甲子
  int sectionalBranch_ = 0;    // branch of the month between sectional terms
  int termIndex_ = -1;         // solar term of this day
};

}  // namespace chinesecal
