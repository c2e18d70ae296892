#pragma once
#include <string_view>

namespace chinesecal {

// The twelve day officers 建除满平定执破危成收开闭. 建 falls on the day whose branch is the
// month's branch, where the month runs from one sectional term (节) to the next.
enum class DayOfficer { Jian, Chu, Man, Ping, Ding, Zhi, Po, Wei, Cheng, Shou, Kai, Bi };

DayOfficer dayOfficerOf(int dayBranch, int monthBranch);
std::string_view dayOfficerName(DayOfficer officer);

}  // namespace chinesecal
