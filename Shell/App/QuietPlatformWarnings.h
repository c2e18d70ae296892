#pragma once
// Drops the warnings a platform plug-in repeats for every window it cannot fully serve (the
// offscreen one's "does not support propagateSizeHints()"), and nothing else.
namespace zent::shell {

void quietPlatformWarnings();

}  // namespace zent::shell
