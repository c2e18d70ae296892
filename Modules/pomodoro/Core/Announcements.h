#pragma once
// Runs phase announcements one after another, in the order posted, on a thread that exists
// only while some are waiting: a notification may keep its thread for seconds, but between
// phase changes the pomodoro keeps none.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace pomodoro {

class Announcements {
public:
    Announcements() = default;
    // Runs whatever was posted before returning.
    ~Announcements();
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    void post(std::function<void()> job);
    // Whether a thread is running jobs (for tests).
    bool busy() const;

private:
    void drain();

    mutable std::mutex mutex_;
    std::condition_variable drained_;
    std::deque<std::function<void()>> jobs_;
    bool draining_ = false;
};

}  // namespace pomodoro
