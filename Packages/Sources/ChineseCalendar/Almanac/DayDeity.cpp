#include "ChineseCalendar/Almanac/DayDeity.h"

#include <array>

namespace chinesecal {

DayDeity dayDeityOf(int dayBranch, int monthBranch) {
  static constexpr std::array<std::string_view, 12> kNames = {"青龙", "明堂", "天刑", "朱雀",
                                                              "金匮", "天德", "白虎", "玉堂",
                                                              "天牢", "玄武", "司命", "勾陈"};
  static constexpr std::array<bool, 12> kYellow = {true,  true, false, false, true, true,
                                                   false, true, false, false, true, false};
  // 青龙 starts at 子 in the 寅 and 申 months and two branches later for each month after:
  // 寅申子, 卯酉寅, 辰戌辰, 巳亥午, 午子申, 未丑戌.
  const int greenDragon = (2 * (monthBranch - 2) % 12 + 12) % 12;
  const int index = (dayBranch - greenDragon + 12) % 12;
  return DayDeity{kNames[index], kYellow[index]};
}

}  // namespace chinesecal
