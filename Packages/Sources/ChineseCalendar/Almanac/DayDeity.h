#pragma once
#include <string_view>

namespace chinesecal {

// The twelve gods of the day (青龙 明堂 ... 勾陈); six walk the yellow path (黄道, auspicious),
// six the black path (黑道).
struct DayDeity {
  std::string_view name;
  bool yellowPath;
  std::string_view pathName() const { return yellowPath ? "黄道" : "黑道"; }
};

// `monthBranch` is the branch of the month between sectional terms, as for the day officer.
DayDeity dayDeityOf(int dayBranch, int monthBranch);

}  // namespace chinesecal
