/*
 * Works out the time left in a phase and formats it as minutes and seconds.
 */
#include "pomodoro/Shared/PomoTypes.h"

#include <cstdio>

namespace pomodoro {

std::int64_t PomoSnapshot::remaining(std::int64_t nowMs) const {
    if (!active || phase == "done") return 0;
    // While paused the stored remainder counts, since endsAt would keep running out.
    if (paused) return remainingMs < 0 ? 0 : remainingMs;
    std::int64_t left = endsAt - nowMs;
    return left < 0 ? 0 : left;
}

std::string mmss(std::int64_t ms) {
    if (ms < 0) ms = 0;
    // Written without ms + 999 so that the largest durations cannot overflow.
    std::int64_t seconds = ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
    char text[48];
    // For example, 61001 ms becomes 62 seconds and prints as 01:02.
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace pomodoro
