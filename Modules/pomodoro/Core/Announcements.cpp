/*
 * Keeps a queue of jobs and a detached thread to run them, started by a post that finds no drain
 * under way and ended once the queue is empty; mutex_ guards both the queue and draining_.
 */
#include "pomodoro/Core/Announcements.h"

#include <pthread.h>

#include <thread>

namespace pomodoro {

Announcements::~Announcements() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return !draining_; });
}

void Announcements::post(std::function<void()> job) {
    std::lock_guard guard(mutex_);
    jobs_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
    std::thread([this] { drain(); }).detach();
}

bool Announcements::busy() const {
    std::lock_guard guard(mutex_);
    return draining_;
}

void Announcements::drain() {
    pthread_setname_np(pthread_self(), "announce");
    std::unique_lock lock(mutex_);
    while (!jobs_.empty()) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Unlocked while the job runs, so that the job may itself post.
        lock.unlock();
        job();
        lock.lock();
    }
    draining_ = false;
    drained_.notify_all();
}

}  // namespace pomodoro
