#include "ZentModuleRuntime/SerialQueue.h"

#include <algorithm>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zent {

SerialQueue::SerialQueue(Options options) : options_(options) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        if (options_.atDestruction == Pending::drop) jobs_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::post(std::function<void()> job) {
    std::thread ended;
    {
        std::lock_guard guard(mutex_);
        jobs_.push_back(std::move(job));
        if (!working_) {
            // The last worker said it was done under this lock: joining it takes no time.
            ended = std::move(thread_);
            working_ = true;
            thread_ = std::thread([this] { loop(); });
        }
    }
    changed_.notify_all();
    if (ended.joinable()) ended.join();
}

void SerialQueue::waitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && !running_; });
}

bool SerialQueue::working() {
    std::lock_guard guard(mutex_);
    return working_;
}

void SerialQueue::loop() {
    ::pthread_setname_np(::pthread_self(), options_.name);
    // On Linux the nice value of a thread id applies to that thread alone. It counts from the
    // process's own: a backend started at nice 10 still runs its background work below itself.
    if (options_.niceness != 0) {
        const auto thread = static_cast<id_t>(::gettid());
        const int own = ::getpriority(PRIO_PROCESS, thread);
        ::setpriority(PRIO_PROCESS, thread, std::clamp(own + options_.niceness, -20, 19));
    }
    std::unique_lock lock(mutex_);
    while (!jobs_.empty()) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        job = nullptr;  // what the job holds goes before the queue may be idle
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
    working_ = false;
}

}  // namespace zent
