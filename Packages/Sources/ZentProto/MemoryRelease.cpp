#include "ZentProto/MemoryRelease.h"

#include <malloc.h>

namespace zent {

void configureAllocator() {
    // Blocks of a large frame (the line and its copies) are mapped on their own, so they go back
    // as soon as they are freed. Left to itself the allocator raises this threshold after the
    // first large block it frees, and a thread's heap then keeps the next ones at their peak.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeFrameBytes));
    // Setting that threshold also pins the trim threshold at 128 KiB: the values of an ordinary
    // message, or one answer's text, would then go back at every free and be faulted in again
    // for the next one, which costs more than reading or writing them. The same bound as above,
    // so that no single heap block sends memory back by its free alone; free heap beyond it
    // goes back, and all of it after a large frame (giveBackFreeMemory).
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(largeFrameBytes));
}

void giveBackFreeMemory() {
    ::malloc_trim(0);
}

}  // namespace zent
