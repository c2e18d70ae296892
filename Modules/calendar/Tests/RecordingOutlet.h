#pragma once
// Stands in for the shell: keeps what the tasks send, in order, one line each.
#include "calendar/Core/Outlet.h"

#include <ctime>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace calendar::testing {

class RecordingOutlet final : public Outlet {
public:
    struct Icon {
        std::string rgba;
        int width;
        int height;
        std::string key;
    };

    void notify(const std::string& title, const std::string& body) override { record("notify " + title + " | " + body); }
    void emit(const std::string& event) override { record("emit " + event); }
    void trayIcon(const std::string& rgba, int width, int height, const std::string& key) override {
        std::lock_guard guard(mutex_);
        icons.push_back({rgba, width, height, key});
        events.push_back("tray " + key);
    }
    void record(std::string line) {
        std::lock_guard guard(mutex_);
        events.push_back(std::move(line));
    }

    std::vector<std::string> events;
    std::vector<Icon> icons;

private:
    std::mutex mutex_;
};

// Wall-clock milliseconds of a local time in the test's time zone (TZ=Asia/Shanghai, UTC+8).
inline std::int64_t shanghaiMs(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&t) - 8 * 3600) * 1000;
}

}  // namespace calendar::testing
