#pragma once
// Threads that live until the process ends: nobody joins them, and a small stack may be asked for.
#include <cstddef>

namespace zent {

// False when the thread cannot start. stackSize 0 keeps the system's default.
bool startDetachedThread(void* (*body)(void*), void* argument, std::size_t stackSize = 0);

}  // namespace zent
