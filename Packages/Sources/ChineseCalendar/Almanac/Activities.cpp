#include "ChineseCalendar/Almanac/Activities.h"

#include <array>
#include <bitset>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace chinesecal {

namespace {

// The display order of every list: worship first, then people, trade, house, land, body,
// and the risky undertakings last.
constexpr std::array<std::string_view, 36> kActivities = {
    "祭祀", "祈福", "求嗣", "出行", "上任", "会友", "嫁娶", "纳采", "订盟", "入学", "开市", "交易",
    "立券", "纳财", "移徙", "入宅", "安床", "修造", "动土", "破土", "栽种", "纳畜", "捕捉", "求医",
    "治病", "扫舍", "破屋", "筑堤", "补垣", "安葬", "词讼", "乘船", "登高", "开仓", "掘井", "放债"};

using Set = std::bitset<kActivities.size()>;

Set setOf(std::initializer_list<std::string_view> names) {
  Set set;
  for (auto name : names) {
    std::size_t i = 0;
    while (i < kActivities.size() && kActivities[i] != name) ++i;
    if (i == kActivities.size()) throw std::logic_error("unknown activity in almanac table");
    set.set(i);
  }
  return set;
}

struct OfficerCustom {
  Set suitable;
  Set unsuitable;
};

// The customary reading of each day officer: 建 opens (travel, office), 除 clears away
// (cleaning, healing), 满 fills (trade, gain), 平 levels (walls, roads), 定 settles (pacts,
// marriage), 执 holds (catching), 破 breaks (only demolition and cures), 危 is perilous
// (no heights or water), 成 completes (almost everything), 收 gathers (income, herds),
// 开 opens wide (new ventures) and 闭 closes (dykes, burial).
const std::array<OfficerCustom, 12>& officerCustoms() {
  static const std::array<OfficerCustom, 12> customs = {{
      {setOf({"出行", "上任", "会友", "祈福", "纳采"}),
       setOf({"动土", "破土", "开仓", "掘井", "乘船", "安葬"})},
      {setOf({"祭祀", "祈福", "求医", "治病", "扫舍"}), setOf({"嫁娶", "开市", "放债"})},
      {setOf({"祭祀", "祈福", "开市", "交易", "立券", "纳财"}),
       setOf({"上任", "栽种", "安葬", "求医"})},
      {setOf({"修造", "筑堤", "补垣", "扫舍"}), setOf({"祈福", "嫁娶", "开市", "栽种"})},
      {setOf({"祭祀", "祈福", "嫁娶", "纳采", "订盟", "交易", "入学", "纳畜"}),
       setOf({"词讼", "出行", "乘船"})},
      {setOf({"祭祀", "捕捉", "纳采", "修造"}),
       setOf({"开市", "出行", "移徙", "入宅", "开仓", "放债"})},
      {setOf({"求医", "治病", "破屋"}),
       setOf({"嫁娶", "开市", "出行", "移徙", "入宅", "订盟", "修造", "动土", "安葬"})},
      {setOf({"祭祀", "祈福", "安床"}), setOf({"登高", "乘船", "出行", "开市"})},
      {setOf({"祈福", "求嗣", "嫁娶", "入学", "开市", "交易", "出行", "上任", "移徙", "入宅",
              "修造"}),
       setOf({"词讼"})},
      {setOf({"纳财", "捕捉", "纳畜"}), setOf({"出行", "安葬", "放债", "求医"})},
      {setOf({"祭祀", "祈福", "求嗣", "出行", "嫁娶", "入学", "开市", "交易", "上任", "移徙",
              "入宅"}),
       setOf({"安葬", "破土", "动土"})},
      {setOf({"筑堤", "补垣", "安葬"}), setOf({"开市", "出行", "求医", "上任", "嫁娶", "开仓"})},
  }};
  return customs;
}

bool isSpringMonth(int branch) { return branch >= 2 && branch <= 4; }   // 寅卯辰
bool isWinterMonth(int branch) { return branch == 11 || branch <= 1; }  // 亥子丑

std::vector<std::string> namesOf(const Set& set, std::string_view whenEmpty) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kActivities.size(); ++i) {
    if (set.test(i)) names.emplace_back(kActivities[i]);
  }
  if (names.empty()) names.emplace_back(whenEmpty);
  return names;
}

}  // namespace

Activities activitiesOf(const DayCircumstances& day) {
  const auto& custom = officerCustoms()[static_cast<int>(day.officer)];
  Set suitable = custom.suitable;
  Set unsuitable = custom.unsuitable;

  // Planting belongs to the spring months, and only on days that settle, complete or open.
  const bool growingDay = day.officer == DayOfficer::Ding || day.officer == DayOfficer::Cheng ||
                          day.officer == DayOfficer::Kai;
  if (isSpringMonth(day.monthBranch) && growingDay) suitable |= setOf({"栽种"});
  // In the winter months the earth is closed: no digging or building.
  if (isWinterMonth(day.monthBranch)) unsuitable |= setOf({"动土", "破土", "修造"});

  static const Set kMajorEvents = setOf({"嫁娶", "出行", "上任", "开市", "移徙", "入宅"});
  // Major events wait for a yellow-path day.
  if (!day.yellowPath) suitable &= ~kMajorEvents;
  // On the eve of a season's turning (四离四绝) nothing great is begun; worship still is.
  if (day.eveOfSeasonTerm) {
    suitable &= setOf({"祭祀"});
    unsuitable |= kMajorEvents;
  }

  suitable &= ~unsuitable;
  return Activities{namesOf(suitable, "诸事不宜"), namesOf(unsuitable, "诸事不忌")};
}

}  // namespace chinesecal
