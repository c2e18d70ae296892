#pragma once
#include <cstdint>
#include <ctime>

namespace calendar::testing {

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
