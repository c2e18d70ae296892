#pragma once

namespace zent {

// The numbers are part of the contract with the shell.
enum class WindowOp { show = 0, hide = 1, toggle = 2 };

}  // namespace zent
