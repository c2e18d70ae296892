#pragma once
// Giving memory back after a large frame: freed heap is otherwise kept at its peak, because
// the allocator raises its own thresholds after every large block it frees.
#include <cstddef>

namespace zent {

// Frames above this size are large: their buffers are released, not kept for the next one.
constexpr std::size_t largeFrameBytes = 4u << 20;

// Returns the free heap to the system. Costly: call it after large frames only.
void giveBackFreeMemory();

}  // namespace zent
