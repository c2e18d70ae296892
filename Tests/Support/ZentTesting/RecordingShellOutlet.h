#pragma once
// Stands in for the shell: keeps what a backend's work tells it, in order, one line each
// ("notify title | body", "emit event [payload]", "tray text-or-key"); diagnostics apart.
// Notifications can be held, to stand for a shell that is slow to answer.
#include "ZentModuleRuntime/ShellOutlet.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zent::testing {

class RecordingShellOutlet final : public ShellOutlet {
public:
    struct Icon {
        std::string mode;
        std::string rgba;
        std::int64_t width;
        std::int64_t height;
        std::string key;
        bool templateImage;
    };

    void notify(const std::string& title, const std::string& body) override {
        std::unique_lock lock(mutex_);
        events_.push_back("notify " + title + " | " + body);
        changed_.notify_all();
        released_.wait(lock, [this] { return !holdNotifications_; });
    }
    void emit(const std::string& event, JSONValue payload) override {
        record("emit " + event + (payload.isNull() ? "" : " " + payload.compactString()));
    }
    void trayText(const std::string&, const std::string& text) override { record("tray " + text); }
    void trayIcon(const std::string& mode, std::string_view rgba, std::int64_t width, std::int64_t height,
                  const std::string& key, bool templateImage) override {
        std::lock_guard lock(mutex_);
        icons_.push_back({mode, std::string(rgba), width, height, key, templateImage});
        events_.push_back("tray " + key);
        changed_.notify_all();
    }
    void log(std::string_view line) override {
        std::lock_guard lock(mutex_);
        logs_.emplace_back(line);
    }

    // A line of the test's own, among the outlet's.
    void record(std::string line) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(line));
        changed_.notify_all();
    }

    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // The lines so far, forgotten here.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }
    std::vector<Icon> icons() const {
        std::lock_guard lock(mutex_);
        return icons_;
    }
    std::vector<std::string> logs() const {
        std::lock_guard lock(mutex_);
        return logs_;
    }
    std::size_t notifications() const {
        std::lock_guard lock(mutex_);
        return countNotifications();
    }
    // While on, notify() records and then blocks until it is turned off.
    void hold(bool on) {
        std::lock_guard lock(mutex_);
        holdNotifications_ = on;
        released_.notify_all();
    }
    bool waitForNotifications(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return countNotifications() >= count; });
    }

private:
    std::size_t countNotifications() const {
        return std::count_if(events_.begin(), events_.end(), [](const std::string& e) { return e.starts_with("notify "); });
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_, released_;
    std::vector<std::string> events_, logs_;
    std::vector<Icon> icons_;
    bool holdNotifications_ = false;
};

}  // namespace zent::testing
