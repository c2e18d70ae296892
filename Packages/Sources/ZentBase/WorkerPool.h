#pragma once
// Runs jobs on reused threads. The pool grows while every thread is busy, up to a cap; a
// thread left idle for a while ends. Past the bound on jobs in flight, submit() waits, so a
// reader that submits what it reads stops reading: back-pressure instead of failure.
//
// The thread idle the shortest time takes the next job, so that under a light steady load the
// same few threads do the work and the others reach their idle time-out and end.
//
// Jobs may block for seconds. So that slow jobs at the cap never hold up a quick one for
// good, a queue that makes no progress for `stallAfter` gets extra threads beyond the cap.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace zent {

class WorkerPool {
public:
    struct Limits {
        std::size_t maxThreads = 64;
        // Threads grown past maxThreads while the queue is stalled.
        std::size_t extraThreads = 64;
        // Jobs queued or running; submit() waits beyond it.
        std::size_t maxInFlight = 1024;
        std::chrono::milliseconds stallAfter{100};
        std::chrono::milliseconds idleTimeout{10000};
    };

    WorkerPool() : WorkerPool(Limits{}) {}
    explicit WorkerPool(Limits limits);
    // Drops the jobs not yet started and waits for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Jobs must not throw: a job is its own last line of defence.
    void submit(std::function<void()> job);

    std::size_t threads() const;
    std::size_t inFlight() const;

private:
    // An idle thread, waiting on a condition of its own so that it can be woken alone.
    struct Idle {
        std::condition_variable wake;
        bool woken = false;
    };

    void startThread();  // under mutex_
    void wakeNewestIdle();  // under mutex_
    void work();
    void watchStalls();

    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable roomFreed_;   // submitters wait here
    std::condition_variable threadsDone_; // the destructor waits here
    std::condition_variable queueStalled_;// the stall watch waits here
    std::deque<std::function<void()>> queue_;
    std::size_t threads_ = 0;
    std::vector<Idle*> idle_;  // in the order they became idle
    std::size_t running_ = 0;
    std::uint64_t started_ = 0;  // jobs taken off the queue, ever: the stall watch's progress mark
    bool watching_ = false;
    bool stopping_ = false;
};

}  // namespace zent
