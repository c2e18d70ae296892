/*
 * Checks the activity lists: present for every pair of month branch and day cycle, strict about
 * the index bounds, and exact for known dates.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ChineseCalendar/Almanac/Activities.h"
#include "ChineseCalendar/Calendar.h"

namespace chinesecal {
namespace {

using Names = std::vector<std::string>;

TEST(Activities, EveryMonthAndDayPairHasBothLists) {
  for (int branch = 0; branch < 12; ++branch) {
    for (int cycle = 0; cycle < 60; ++cycle) {
      const Activities& lists = activitiesOf(branch, cycle);
      EXPECT_FALSE(lists.suitable.empty()) << branch << " " << cycle;
      EXPECT_FALSE(lists.unsuitable.empty()) << branch << " " << cycle;
    }
  }
  // 12 and 60 are the first values past each range, so a bound that is off by one fails here too.
  EXPECT_THROW(activitiesOf(12, 0), std::out_of_range);
  EXPECT_THROW(activitiesOf(0, 60), std::out_of_range);
}

TEST(Activities, ReadAsTheAlmanacGivesThemInItsOrder) {
  // 2010-05-05: 立夏 that day opens the 巳 month; the day is 乙卯.
  const LunarDate day = Calendar::shared().lunarDate(2010, 5, 5);
  // Comparing vectors also compares order, so the same names in another sequence fail.
  EXPECT_EQ(day.suitable(),
            (Names{"嫁娶", "祭祀", "祈福", "求嗣", "斋醮", "订盟", "纳采", "解除", "出行", "动土",
                   "破土", "习艺", "针灸", "理发", "会亲友", "起基", "修造", "竖柱", "定磉",
                   "安床", "拆卸", "纳畜", "牧养", "放水", "除服", "成服", "修坟", "立碑"}));
  EXPECT_EQ(day.unsuitable(), (Names{"开市", "入宅", "探病", "出火", "盖屋"}));
  // The day before still belongs to the 辰 month.
  EXPECT_EQ(Calendar::shared().lunarDate(2010, 5, 4).unsuitable(),
            (Names{"祭祀", "入殓", "安葬", "探病"}));
}

}  // namespace
}  // namespace chinesecal
