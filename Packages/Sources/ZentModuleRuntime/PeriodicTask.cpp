#include "ZentModuleRuntime/PeriodicTask.h"

#include <time.h>

#include <cerrno>
#include <thread>

namespace zent {

void sleepOnBootClock(std::chrono::milliseconds duration) {
    static const clockid_t clock = [] {
        timespec probe{};
        // Kernels without a boot-time clock still give a steady one.
        return clock_gettime(CLOCK_BOOTTIME, &probe) == 0 ? CLOCK_BOOTTIME : CLOCK_MONOTONIC;
    }();
    timespec deadline{};
    clock_gettime(clock, &deadline);
    auto count = duration.count();
    deadline.tv_sec += static_cast<time_t>(count / 1000);
    deadline.tv_nsec += static_cast<long>(count % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // An absolute deadline, so that a signal cannot stretch or shorten the sleep.
    while (clock_nanosleep(clock, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void startPeriodic(std::function<void()> pass, std::chrono::milliseconds pause) {
    std::thread([pass = std::move(pass), pause] {
        for (;;) {
            pass();
            sleepOnBootClock(pause);
        }
    }).detach();
}

}  // namespace zent
