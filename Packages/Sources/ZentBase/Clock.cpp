/*
 * Gives wall time from the system, or from a counter moved by hand under a mutex, so that one
 * thread can move it while others read.
 */
#include "ZentBase/Clock.h"

#include <chrono>

namespace zent {

std::int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

SystemClock& SystemClock::shared() {
    // Built on first use, which the language makes thread-safe.
    static SystemClock clock;
    return clock;
}

std::int64_t ManualClock::nowMs() const {
    std::lock_guard guard(mutex_);
    return now_;
}

void ManualClock::set(std::int64_t ms) {
    std::lock_guard guard(mutex_);
    now_ = ms;
}

void ManualClock::advance(std::int64_t ms) {
    std::lock_guard guard(mutex_);
    now_ += ms;
}

}  // namespace zent
