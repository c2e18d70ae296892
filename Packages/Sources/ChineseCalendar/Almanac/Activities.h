#pragma once
#include <string>
#include <vector>

#include "ChineseCalendar/Almanac/DayOfficer.h"

namespace chinesecal {

// What decides a day's suitable and unsuitable activities.
struct DayCircumstances {
  DayOfficer officer;
  int monthBranch;  // month between sectional terms, 0 = 子
  bool yellowPath;  // the day's deity walks the yellow path
  bool eveOfSeasonTerm;  // day before 立春 立夏 立秋 立冬 (四绝) or 春分 夏至 秋分 冬至 (四离)
};

struct Activities {
  std::vector<std::string> suitable;    // 宜
  std::vector<std::string> unsuitable;  // 忌
};

// Lists come in one fixed order of activities, so the same day always reads the same.
Activities activitiesOf(const DayCircumstances& day);

}  // namespace chinesecal
