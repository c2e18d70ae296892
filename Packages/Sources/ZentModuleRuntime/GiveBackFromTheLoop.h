#pragma once
// Memory given back after work on a thread that ends with it (a queue's last job, a one-off
// thread): the release runs on the process's loop a moment later, once that thread is gone. A
// release made on the thread itself comes too early: ending a thread runs code of its own (the
// destructors of thread-local objects, the allocator's per-thread cache going back), which
// brings back pages of libc and libstdc++ that the release had just given back.
namespace zent {

// Gives the free heap and, unless turned off, the pages of read-only files back (as
// giveBackAfterBackgroundWork does) on the process's loop shortly after; calls meanwhile share
// that one release.
void giveBackFromTheLoop();

}  // namespace zent
