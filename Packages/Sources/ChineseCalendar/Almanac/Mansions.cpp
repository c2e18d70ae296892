#include "ChineseCalendar/Almanac/Mansions.h"

#include <array>

namespace chinesecal {

namespace {

constexpr std::array<std::string_view, 28> kNames = {
    "角", "亢", "氐", "房", "心", "尾", "箕", "斗", "牛", "女", "虚", "危", "室", "壁",
    "奎", "娄", "胃", "昴", "毕", "觜", "参", "井", "鬼", "柳", "星", "张", "翼", "轸"};
constexpr std::array<std::string_view, 7> kLuminaries = {"木", "金", "土", "日", "月", "火", "水"};
constexpr std::array<std::string_view, 28> kAnimals = {
    "蛟", "龙", "貉", "兔", "狐", "虎", "豹", "獬", "牛", "蝠", "鼠", "燕", "猪", "獝",
    "狼", "狗", "彘", "鸡", "乌", "猴", "猿", "犴", "羊", "獐", "马", "鹿", "蛇", "蚓"};

}  // namespace

Mansion mansionOfDay(int cycle, int weekday) {
  // 角 (index 0) is a 木 (Thursday) mansion, so index ≡ weekday + 3 (mod 7); the 甲子 rule
  // puts 甲子 on index ≡ 2 (mod 4), and 60 ≡ 0 (mod 4) keeps that true around the cycle.
  const int byWeekday = (weekday + 3) % 7;
  const int byCycle = (cycle + 2) % 4;
  int index = byWeekday;
  while (index % 4 != byCycle) index += 7;
  return Mansion{kNames[index], kLuminaries[index % 7], kAnimals[index]};
}

}  // namespace chinesecal
