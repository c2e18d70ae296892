#pragma once
#include "ZentTesting/TempFolder.h"

namespace pomodoro::testing {
using zent::testing::TempFolder;
}  // namespace pomodoro::testing
