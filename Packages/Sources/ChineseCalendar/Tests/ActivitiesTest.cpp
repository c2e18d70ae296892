#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ChineseCalendar/Almanac/Activities.h"
#include "ChineseCalendar/Calendar.h"

namespace chinesecal {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<DayCircumstances> everyCircumstance() {
  std::vector<DayCircumstances> all;
  for (int officer = 0; officer < 12; ++officer) {
    for (int branch = 0; branch < 12; ++branch) {
      for (bool yellow : {false, true}) {
        for (bool eve : {false, true}) {
          all.push_back({static_cast<DayOfficer>(officer), branch, yellow, eve});
        }
      }
    }
  }
  return all;
}

TEST(Activities, ListsAreNeverEmptyNeverContradictAndKeepOneOrder) {
  // Any two activities must appear in the same relative order on every day.
  std::set<std::pair<std::string, std::string>> firstBeforeSecond;
  for (const auto& day : everyCircumstance()) {
    const Activities lists = activitiesOf(day);
    ASSERT_FALSE(lists.suitable.empty());
    ASSERT_FALSE(lists.unsuitable.empty());
    for (const auto& item : lists.suitable) EXPECT_FALSE(contains(lists.unsuitable, item)) << item;
    for (const auto* list : {&lists.suitable, &lists.unsuitable}) {
      for (std::size_t i = 0; i < list->size(); ++i) {
        for (std::size_t j = i + 1; j < list->size(); ++j) {
          firstBeforeSecond.emplace((*list)[i], (*list)[j]);
          EXPECT_FALSE(firstBeforeSecond.count({(*list)[j], (*list)[i]}))
              << (*list)[i] << " and " << (*list)[j] << " swap places";
        }
      }
    }
  }
}

TEST(Activities, FollowTheOfficerRefinedByMonthPathAndSeason) {
  struct Case {
    const char* what;
    DayCircumstances day;
    std::vector<std::string> suitable;     // must be present
    std::vector<std::string> unsuitable;   // must be present
    std::vector<std::string> notSuitable;  // must be absent from 宜
  };
  const Case cases[] = {
      {"成 day of a spring month plants",
       {DayOfficer::Cheng, 3, true, false},
       {"嫁娶", "开市", "栽种"},
       {"词讼"},
       {}},
      {"成 day of an autumn month does not plant",
       {DayOfficer::Cheng, 8, true, false},
       {"嫁娶"},
       {"词讼"},
       {"栽种"}},
      {"winter closes the earth",
       {DayOfficer::Ping, 0, true, false},
       {"筑堤"},
       {"动土", "破土", "修造"},
       {"修造"}},
      {"black path holds back great events",
       {DayOfficer::Kai, 6, false, false},
       {"祭祀", "入学"},
       {"安葬"},
       {"嫁娶", "出行", "开市", "上任", "移徙", "入宅"}},
      {"破 day allows only breaking and cures",
       {DayOfficer::Po, 5, true, false},
       {"求医", "治病", "破屋"},
       {"嫁娶", "开市"},
       {"祭祀"}},
      {"eve of a season's turn",
       {DayOfficer::Cheng, 5, true, true},
       {},
       {"嫁娶", "出行", "开市"},
       {"嫁娶", "开市", "入学"}},
  };
  for (const auto& c : cases) {
    const Activities lists = activitiesOf(c.day);
    for (const auto& item : c.suitable)
      EXPECT_TRUE(contains(lists.suitable, item)) << c.what << " 宜 " << item;
    for (const auto& item : c.unsuitable)
      EXPECT_TRUE(contains(lists.unsuitable, item)) << c.what << " 忌 " << item;
    for (const auto& item : c.notSuitable)
      EXPECT_FALSE(contains(lists.suitable, item)) << c.what << " 宜 " << item;
  }
  // With nothing suitable left, the list says so rather than staying empty.
  EXPECT_EQ(activitiesOf({DayOfficer::Po, 5, true, true}).suitable,
            std::vector<std::string>{"诸事不宜"});
}

TEST(Activities, ReachTheDayThroughItsLunarDate) {
  // 2024-02-03 is the eve of 立春 (四绝): no wedding whatever its officer says.
  const LunarDate eve = Calendar::shared().lunarDate(2024, 2, 3);
  EXPECT_TRUE(contains(eve.unsuitable(), "嫁娶"));
  EXPECT_FALSE(contains(eve.suitable(), "嫁娶"));
  // The same day asked twice gives the same lists.
  EXPECT_EQ(eve.suitable(), Calendar::shared().lunarDate(2024, 2, 3).suitable());
}

}  // namespace
}  // namespace chinesecal
