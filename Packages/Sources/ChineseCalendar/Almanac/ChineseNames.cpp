/*
 * Turns lunar month and day numbers into their traditional names by table lookup. Nothing checks
 * the range, so months must be 1 to 12 or -1 to -12, and days 1 to 30.
 */
#include "ChineseCalendar/Almanac/ChineseNames.h"

#include <array>

namespace chinesecal {

std::string lunarMonthName(int signedMonth) {
  static constexpr std::array<std::string_view, 12> kMonths = {"正", "二", "三", "四", "五", "六",
                                                               "七", "八", "九", "十", "冬", "腊"};
  std::string name = signedMonth < 0 ? "闰" : "";
  // The sign only selects the prefix: -4 gives 闰 and then entry 3, 四.
  name += kMonths[(signedMonth < 0 ? -signedMonth : signedMonth) - 1];
  return name;
}

std::string_view lunarDayName(int day) {
  static constexpr std::array<std::string_view, 30> kDays = {
      "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
      "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
      "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
  return kDays[day - 1];
}

}  // namespace chinesecal
