#pragma once
// How a process holds its free memory: while messages flow, what one message frees is kept for
// the next (faulting its pages back in costs more than reading the message); once the input
// has been quiet for a while, the free memory goes back to the system.
#include <cstddef>
#include <cstdint>

namespace zent {

// Texts above this size are large: the per-thread buffers that read them are not kept.
constexpr std::size_t largeFrameBytes = 4u << 20;

// How long a reader's input stays quiet before the free memory goes back.
constexpr int quietBeforeGivingBackMs = 1000;

// The allocator settings every backend and the shell start with, before any other thread.
void configureAllocator();

// Returns the free heap of every thread to the system. Costly: call it after a quiet spell.
void giveBackFreeMemory();

// Whether a quiet spell also gives back this process's pages of read-only files (code, constant
// tables: releaseReadOnlyFilePages), on unless turned off. A backend's are mostly those its
// start-up and its last piece of work read. The shell turns it off: it keeps drawing while its
// backends are quiet, and gives those pages back itself once its windows are hidden.
void setQuietReleasesFilePages(bool on);

// A background pass (a timer's work, not a request's) read files or a database while the input
// was quiet: no reader's quiet spell follows it, so it gives back what it brought in itself, the
// pages of read-only files (unless turned off) and the free memory.
void giveBackAfterBackgroundWork();

// A reader's part in giving memory back: it tells when input came, and learns how long it may
// wait for the next before the memory that input left behind should go back.
class QuietRelease {
public:
    // `worthBytes`: input below this much since the last release leaves too little behind to be
    // worth a wake-up of its own (a stream of small pushes); it adds up until it is worth one.
    explicit QuietRelease(std::size_t worthBytes = 0) : worthBytes_(worthBytes) {}

    // Input came: what handling it freed is kept, for now.
    void traffic(std::size_t bytes = 0) {
        bytes_ += bytes;
        if (bytes_ >= worthBytes_) holding_ = true;
    }
    // The time-out for the next wait for input, in milliseconds; -1 when nothing is held.
    int waitMs() const { return holding_ ? quietBeforeGivingBackMs : -1; }
    // The wait timed out: the input has been quiet. The calling thread's buffers for reading
    // JSON, the pages of read-only files (unless turned off) and then all free memory go back.
    void quiet();

private:
    std::size_t worthBytes_;
    std::size_t bytes_ = 0;
    bool holding_ = false;
};

}  // namespace zent
