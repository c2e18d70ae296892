/*
 * Runs posted jobs on one thread. The mutex guards the queue and both flags, while one condition
 * variable serves the worker and waitIdle(), hence notify_all(). Jobs and onIdle run with the
 * mutex released, so they may post more work.
 */
#include "clipboard/Core/WorkQueue.h"

#include <sys/resource.h>
#include <unistd.h>

namespace clipboard {

WorkQueue::WorkQueue(Options options) : options_(std::move(options)) {
    thread_ = std::thread([this] { loop(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void WorkQueue::post(std::function<void()> job) {
    {
        std::lock_guard guard(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void WorkQueue::waitIdle() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the last job is taken out before it runs.
    changed_.wait(lock, [&] { return (jobs_.empty() && !running_) || stopping_; });
}

void WorkQueue::loop() {
    // On Linux the nice value of a thread id applies to that thread alone.
    if (options_.niceness != 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), options_.niceness);
    std::unique_lock lock(mutex_);
    // Starts true so that onIdle waits for a first job; after each run of jobs it fires once.
    bool idleDone = true;
    for (;;) {
        auto ready = [&] { return stopping_ || !jobs_.empty(); };
        if (!idleDone && options_.onIdle && options_.idleAfter.count() > 0) {
            if (!changed_.wait_for(lock, options_.idleAfter, ready)) {
                idleDone = true;
                lock.unlock();
                options_.onIdle();
                lock.lock();
                continue;
            }
        } else {
            changed_.wait(lock, ready);
        }
        // The predicate also wakes for a stop, when jobs_ is empty and front() would be invalid.
        if (stopping_) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        idleDone = false;
        changed_.notify_all();
    }
}

}  // namespace clipboard
