#include "ZentModuleRuntime/SerialQueue.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace zent {

SerialQueue::SerialQueue(Options options) : options_(options), thread_([this] { loop(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        if (options_.atDestruction == Pending::drop) jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void SerialQueue::post(std::function<void()> job) {
    {
        std::lock_guard guard(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void SerialQueue::waitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && !running_; });
}

void SerialQueue::loop() {
    // On Linux the nice value of a thread id applies to that thread alone. It counts from the
    // process's own: a backend started at nice 10 still runs its background work below itself.
    if (options_.niceness != 0) {
        const auto thread = static_cast<id_t>(::gettid());
        const int own = ::getpriority(PRIO_PROCESS, thread);
        ::setpriority(PRIO_PROCESS, thread, std::clamp(own + options_.niceness, -20, 19));
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // only when stopping
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace zent
