#pragma once
#include "ZentTesting/TempFolder.h"

namespace shelf::testing {
using zent::testing::TempFolder;
}  // namespace shelf::testing
