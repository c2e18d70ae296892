#pragma once
// The module's own colours beside the kit's.
#include "ZentKit/Theme/ZentTheme.h"

#include <string>

namespace pomodoro {

// (10, 132, 255): the rest phase.
const zent::ZentDynamicColor& restBlue();
// The solid card of the floating window: white, or (36, 36, 38) in the dark.
const zent::ZentDynamicColor& pomoSolidBG();
// The floating window's accent for a phase name; unknown names look like "work".
const zent::ZentDynamicColor& phaseColor(const std::string& phase);

}  // namespace pomodoro
