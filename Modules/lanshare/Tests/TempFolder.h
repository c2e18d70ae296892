#pragma once
#include "ZentTesting/TempFolder.h"

namespace lanshare::testing {
using zent::testing::TempFolder;
}  // namespace lanshare::testing
