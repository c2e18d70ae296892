#include "ZentProto/MemoryRelease.h"

#include "ZentProto/FilePages.h"
#include "ZentProto/JSONValue.h"

#include <malloc.h>

#include <atomic>

namespace zent {
namespace {

std::atomic<bool> quietReleasesFilePages{true};

}  // namespace

void configureAllocator() {
    // One heap for all threads. Free memory at the top of another thread's heap goes back only
    // when a free there happens to trim it, never by giveBackFreeMemory(): what the traffic of
    // many threads left behind would stay.
    ::mallopt(M_ARENA_MAX, 1);
    // Every block of a frame up to the largest comes from the heap and goes back to it, to be
    // used again by the next frame: a block mapped on its own is faulted in afresh at each use.
    // This is the largest threshold the allocator takes (32 MiB); setting it also stops the
    // allocator from moving it by itself.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Free memory at the top of a heap stays there up to this much, so that the tree of one
    // large message (several times its 8 MiB at most) is there for the next one. A reader
    // gives it back once its input is quiet (QuietRelease); this bounds what a heap keeps
    // meanwhile.
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void giveBackFreeMemory() {
    ::malloc_trim(0);
}

void setQuietReleasesFilePages(bool on) {
    quietReleasesFilePages.store(on, std::memory_order_relaxed);
}

void giveBackAfterBackgroundWork() {
    // The heap first: the process's first call of the trim looks its name up in every library's
    // hash and symbol tables, which would bring back those pages just after they were given back.
    giveBackFreeMemory();
    if (quietReleasesFilePages.load(std::memory_order_relaxed)) releaseReadOnlyFilePages();
}

void QuietRelease::quiet() {
    if (!holding_) return;
    JSONValue::releaseReadBuffers();
    giveBackAfterBackgroundWork();
    holding_ = false;
    bytes_ = 0;
}

}  // namespace zent
