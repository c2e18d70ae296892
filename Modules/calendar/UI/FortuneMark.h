#pragma once
// The short mark of a fortune level and its colour: the day cell's corner mark and the fortune
// view's heading both use it.
#include "ZentKit/Theme/ZentTheme.h"

#include <QString>

#include <string>

namespace calendar {

struct FortuneMark {
    QString text;
    zent::ZentDynamicColor color;
};

FortuneMark fortuneMark(const std::string& level);

}  // namespace calendar
