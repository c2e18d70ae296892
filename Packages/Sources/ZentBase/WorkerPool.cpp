/*
 * Runs submitted jobs on detached threads that start on demand and end after an idle time-out. A
 * job goes from submit through one queue to work, which runs it with the mutex released. At the
 * normal thread cap, a watcher thread adds threads from a reserve when queued jobs stop being
 * started. One mutex guards the queue, the idle list and the counters, and the destructor waits on
 * those counters because detached threads cannot be joined.
 */
#include "ZentBase/WorkerPool.h"

#include <unistd.h>

#include <system_error>
#include <thread>

namespace zent {

WorkerPool::WorkerPool(Limits limits) : limits_(limits) {}

WorkerPool::~WorkerPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    // Jobs still queued are dropped unrun, while those already running are waited for below.
    queue_.clear();
    for (Idle* idle : idle_) idle->wake.notify_one();
    roomFreed_.notify_all();
    queueStalled_.notify_all();
    threadsDone_.wait(lock, [&] { return threads_ == 0 && !watching_; });
}

void WorkerPool::submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    // With maxInFlight 2, one job running and one queued make 2 < 2 false, so a third caller waits
    // here.
    roomFreed_.wait(lock, [&] { return stopping_ || queue_.size() + running_ < limits_.maxInFlight; });
    if (stopping_) return;
    queue_.push_back(std::move(job));
    // Each idle thread takes one job; grow only when the queue outnumbers them.
    if (queue_.size() <= idle_.size()) {
        wakeNewestIdle();
        return;
    }
    if (threads_ < limits_.maxThreads) {
        startThread();
        return;
    }
    if (!watching_) {
        watching_ = true;
        try {
            std::thread([this] { watchStalls(); }).detach();
        } catch (const std::system_error&) {
            watching_ = false;  // the running threads still drain the queue, only later
        }
    }
    queueStalled_.notify_one();
}

void WorkerPool::startThread() {
    // The caller holds mutex_, so the new thread cannot enter its loop before it is counted.
    ++threads_;
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error&) {
        // Out of threads: the queued job waits for a thread that is already running.
        --threads_;
        static const char line[] = "WorkerPool: cannot start a thread\n";
        ssize_t ignored = ::write(STDERR_FILENO, line, sizeof line - 1);
        (void)ignored;
    }
}

void WorkerPool::wakeNewestIdle() {
    if (idle_.empty()) return;
    Idle* newest = idle_.back();
    // Taken off the list at once, so the next submit cannot pick the same thread.
    idle_.pop_back();
    newest->woken = true;
    newest->wake.notify_one();
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) break;
        if (queue_.empty()) {
            // idle_ points at this stack object, so it must be off the list before the scope ends:
            // the waker removes it, or the erase below does.
            Idle me;
            idle_.push_back(&me);
            me.wake.wait_for(lock, limits_.idleTimeout, [&] { return stopping_ || me.woken; });
            if (!me.woken) std::erase(idle_, &me);
            // Idle for the whole time-out: this thread ends. A woken thread whose job another
            // took first waits again.
            if (!me.woken && !stopping_ && queue_.empty()) break;
            continue;
        }
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        // Counted under the same lock as the pop, so the in-flight sum does not dip between the
        // two.
        ++running_;
        ++started_;
        lock.unlock();
        job();
        job = nullptr;  // its captures die on this thread, before the next wait
        lock.lock();
        --running_;
        roomFreed_.notify_one();
    }
    --threads_;
    threadsDone_.notify_all();
}

void WorkerPool::watchStalls() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            bool queued = queueStalled_.wait_for(lock, limits_.idleTimeout, [&] { return stopping_ || !queue_.empty(); });
            if (!queued || stopping_) break;
        }
        std::uint64_t mark = started_;
        queueStalled_.wait_for(lock, limits_.stallAfter, [&] { return stopping_ || started_ != mark || queue_.empty(); });
        // No job started during stallAfter. With maxThreads 2 and extraThreads 2, each such wait
        // adds at most one thread, up to 4.
        bool stalled = !stopping_ && started_ == mark && queue_.size() > idle_.size();
        if (stalled && threads_ < limits_.maxThreads + limits_.extraThreads) startThread();
    }
    watching_ = false;
    threadsDone_.notify_all();
}

std::size_t WorkerPool::threads() const {
    std::lock_guard guard(mutex_);
    return threads_;
}

std::size_t WorkerPool::inFlight() const {
    std::lock_guard guard(mutex_);
    return queue_.size() + running_;
}

}  // namespace zent
