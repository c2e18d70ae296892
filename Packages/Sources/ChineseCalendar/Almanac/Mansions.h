#pragma once
#include <string_view>

namespace chinesecal {

struct Mansion {
  std::string_view name;      // 角 ... 轸
  std::string_view luminary;  // one of the seven luminaries 日月火水木金土
  std::string_view animal;
};

// The 28 lunar mansions run one per day without break. Each is tied to a weekday through
// its luminary, and every first cycle day 甲子 of the seven-fold 420-day round falls on one
// of 虚 奎 毕 鬼 翼 氐 箕; together these two rules fix the mansion of any day.
Mansion mansionOfDay(int cycle, int weekday);

}  // namespace chinesecal
