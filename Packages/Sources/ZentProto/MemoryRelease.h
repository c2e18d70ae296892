#pragma once
// How a process holds its free memory: an ordinary frame's memory is kept for the next one,
// a large frame's goes back to the system once it is handled.
#include <cstddef>

namespace zent {

// Frames above this size are large: their buffers are released, not kept for the next one.
constexpr std::size_t largeFrameBytes = 4u << 20;

// The allocator settings every backend and the shell start with, before any other thread.
void configureAllocator();

// Returns the free heap to the system. Costly: call it after large frames only.
void giveBackFreeMemory();

}  // namespace zent
