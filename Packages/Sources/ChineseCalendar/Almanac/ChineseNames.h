#pragma once
#include <string>
#include <string_view>

namespace chinesecal {

// 正 二 ... 十 冬 腊 without "月"; a negative (leap) month reads with 闰 in front.
std::string lunarMonthName(int signedMonth);

// 初一 ... 初十, 十一 ... 二十, 廿一 ... 三十.
std::string_view lunarDayName(int day);

}  // namespace chinesecal
