#include "pomodoro/Core/Ticker.h"

#include <pthread.h>

#include <thread>

namespace pomodoro {

Ticker::Ticker(Step step, std::chrono::milliseconds period) : step_(std::move(step)), period_(period) {}

Ticker::~Ticker() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !active_; });
}

void Ticker::nudge() {
    std::lock_guard guard(mutex_);
    if (stopping_) return;
    nudged_ = true;
    if (active_) {
        changed_.notify_all();
        return;
    }
    active_ = true;
    std::thread([this] { run(); }).detach();
}

bool Ticker::active() const {
    std::lock_guard guard(mutex_);
    return active_;
}

void Ticker::run() {
    pthread_setname_np(pthread_self(), "ticker");
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        nudged_ = false;
        lock.unlock();
        const bool again = step_();
        lock.lock();
        if (!again && !nudged_) break;
        // The steady clock stands still while the machine sleeps: the step after a wake comes
        // from the wake's nudge, not from a period that ran out during the sleep.
        changed_.wait_for(lock, period_, [this] { return nudged_ || stopping_; });
    }
    active_ = false;
    changed_.notify_all();
}

}  // namespace pomodoro
