/*
 * Calls are appended to lists under one mutex, so the engine's threads can record while a test
 * reads copies. A held notify records its event and wakes waitForNotifications before it blocks,
 * so a test can see the call arrive and then release it with hold(false). That release must come
 * before the outlet is destroyed, because a blocked notify still uses its members.
 */
#pragma once
// An outlet that records what the engine tells the outside world; notifications can be held
// to stand for a shell that is slow to answer.
#include "vibeusage/Core/Outlet.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace vibeusage::testing {

using namespace std::chrono_literals;

class RecordingOutlet final : public Outlet {
public:
    void notify(const std::string& title, const std::string& body) override {
        std::unique_lock lock(mutex_);
        events_.push_back("notify " + title + " | " + body);
        changed_.notify_all();
        // Waiting gives up the mutex, so other calls can still record and hold can get in. With
        // nothing held it returns at once.
        released_.wait(lock, [this] { return !holdNotifications_; });
    }
    void changed() override {
        std::lock_guard lock(mutex_);
        events_.push_back("changed");
        changed_.notify_all();
    }
    void log(std::string_view line) override {
        std::lock_guard lock(mutex_);
        logs_.emplace_back(line);
    }

    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> logs() const {
        std::lock_guard lock(mutex_);
        return logs_;
    }
    std::size_t notifications() const {
        std::lock_guard lock(mutex_);
        return std::count_if(events_.begin(), events_.end(), [](const std::string& e) { return e.starts_with("notify"); });
    }
    void hold(bool on) {
        std::lock_guard lock(mutex_);
        holdNotifications_ = on;
        released_.notify_all();
    }
    bool waitForNotifications(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Counts all notifications recorded so far, including those from before this call; false
        // means five seconds passed without reaching the count.
        return changed_.wait_for(lock, 5s, [&] {
            return std::count_if(events_.begin(), events_.end(), [](const std::string& e) { return e.starts_with("notify"); }) >=
                   static_cast<long>(count);
        });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_, released_;
    std::vector<std::string> events_, logs_;
    bool holdNotifications_ = false;
};

}  // namespace vibeusage::testing
