#include "ZentProto/MemoryRelease.h"

#include <malloc.h>

namespace zent {

void configureAllocator() {
    // Blocks of a large frame (the line and its copies) are mapped on their own, so they go back
    // as soon as they are freed. Left to itself the allocator raises this threshold after the
    // first large block it frees, and a thread's heap then keeps the next ones at their peak.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeFrameBytes));
    // Setting that threshold also pins the trim threshold at 128 KiB: the values of an ordinary
    // message would then go back at every free and be faulted in again for the next one, which
    // costs more than reading them. A large frame's worth of free heap is kept; beyond that,
    // and after every large frame (giveBackFreeMemory), it goes back.
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(largeFrameBytes));
}

void giveBackFreeMemory() {
    ::malloc_trim(0);
}

}  // namespace zent
