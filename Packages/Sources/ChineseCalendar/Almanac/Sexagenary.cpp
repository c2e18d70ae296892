/*
 * Names positions of the sixty-term cycle from constant tables. A cycle number is split into a
 * stem (modulo 10) and a branch (modulo 12), which index the tables. The lookups do not check
 * their index, so a number that may lie outside 0 to 59 has to go through cycleOf first, as
 * clashText does.
 */
#include "ChineseCalendar/Almanac/Sexagenary.h"

#include <array>

namespace chinesecal {

namespace {

constexpr std::array<std::string_view, 10> kStems = {"甲", "乙", "丙", "丁", "戊",
                                                     "己", "庚", "辛", "壬", "癸"};
constexpr std::array<std::string_view, 12> kBranches = {"子", "丑", "寅", "卯", "辰", "巳",
                                                        "午", "未", "申", "酉", "戌", "亥"};
constexpr std::array<std::string_view, 12> kZodiac = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                                      "马", "羊", "猴", "鸡", "狗", "猪"};

// One element for each consecutive pair of the cycle (甲子 and 乙丑 share 海中金).
constexpr std::array<std::string_view, 30> kNayin = {
    "海中金", "炉中火", "大林木", "路旁土", "剑锋金", "山头火", "涧下水", "城头土",
    "白蜡金", "杨柳木", "泉中水", "屋上土", "霹雳火", "松柏木", "长流水", "沙中金",
    "山下火", "平地木", "壁上土", "金箔金", "覆灯火", "天河水", "大驿土", "钗钏金",
    "桑柘木", "大溪水", "沙中土", "天上火", "石榴木", "大海水"};

// Indexed by stem, so the entries must follow the order of kStems; each opens with its own stem.
constexpr std::array<std::string_view, 10> kPengZuStem = {
    "甲不开仓财物耗散", "乙不栽植千株不长", "丙不修灶必见灾殃", "丁不剃头头必生疮",
    "戊不受田田主不祥", "己不破券二比并亡", "庚不经络织机虚张", "辛不合酱主人不尝",
    "壬不泱水更难提防", "癸不词讼理弱敌强"};
constexpr std::array<std::string_view, 12> kPengZuBranch = {
    "子不问卜自惹祸殃", "丑不冠带主不还乡", "寅不祭祀神鬼不尝", "卯不穿井水泉不香",
    "辰不哭泣必主重丧", "巳不远行财物伏藏", "午不苫盖屋主更张", "未不服药毒气入肠",
    "申不安床鬼祟入房", "酉不会客醉坐颠狂", "戌不吃犬作怪上床", "亥不嫁娶不利新郎"};

}  // namespace

std::string_view stemName(int stem) { return kStems[stem]; }
std::string_view branchName(int branch) { return kBranches[branch]; }

std::string ganzhiName(int cycle) {
  // Copied into an owning string so that the branch can be appended: cycle 50 has stem 0 and
  // branch 2, 甲寅.
  std::string name(stemName(stemOf(cycle)));
  name += branchName(branchOf(cycle));
  return name;
}

std::string_view zodiacOfBranch(int branch) { return kZodiac[branch]; }
// Halving gives both members of a pair the same entry: 2 and 3 both reach 1, 炉中火.
std::string_view nayinOf(int cycle) { return kNayin[cycle / 2]; }

// The first six positions wrap around: for cycle 0, -6 becomes 54, which is stem 4 戊 and branch 6
// 午, so the text is "(戊午)马".
std::string clashText(int cycle) {
  // The almanac names the pillar six places back: opposite branch, and the stem the day's
  // own stem overcomes (甲子 day clashes 戊午).
  const int clashing = cycleOf(cycle - 6);
  return "(" + ganzhiName(clashing) + ")" + std::string(zodiacOfBranch(branchOf(clashing)));
}

std::string_view pengZuOfStem(int stem) { return kPengZuStem[stem]; }
std::string_view pengZuOfBranch(int branch) { return kPengZuBranch[branch]; }

}  // namespace chinesecal
