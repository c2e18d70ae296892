/*
 * Derives the day officer from two branch indices, each 0 to 11, and names it; the enum and the
 * name table must keep the same order.
 */
#include "ChineseCalendar/Almanac/DayOfficer.h"

#include <array>

namespace chinesecal {

DayOfficer dayOfficerOf(int dayBranch, int monthBranch) {
  // Adding 12 keeps the difference from going negative: day 1 in month 3 gives 10, Kai.
  return static_cast<DayOfficer>((dayBranch - monthBranch + 12) % 12);
}

std::string_view dayOfficerName(DayOfficer officer) {
  static constexpr std::array<std::string_view, 12> kNames = {"建", "除", "满", "平", "定", "执",
                                                              "破", "危", "成", "收", "开", "闭"};
  return kNames[static_cast<int>(officer)];
}

}  // namespace chinesecal
