#pragma once
// The tests' one deadline poll (a file, a pasteboard, a window of another process), under the
// shell's namespace.
#include "ZentTesting/WaitUntil.h"

namespace zent::shell {

using zent::testing::waitUntil;

}  // namespace zent::shell
