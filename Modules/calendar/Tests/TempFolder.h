#pragma once
#include "ZentTesting/TempFolder.h"

namespace calendar::testing {
using zent::testing::TempFolder;
}  // namespace calendar::testing
