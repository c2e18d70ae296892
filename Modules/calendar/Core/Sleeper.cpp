#include "calendar/Core/Sleeper.h"

#include <time.h>

#include <cerrno>
#include <thread>

namespace calendar {

void BootSleeper::sleepSeconds(int seconds) {
    static const clockid_t clock = [] {
        timespec probe{};
        // Kernels without a boot-time clock still give a steady one.
        return clock_gettime(CLOCK_BOOTTIME, &probe) == 0 ? CLOCK_BOOTTIME : CLOCK_MONOTONIC;
    }();
    timespec deadline{};
    clock_gettime(clock, &deadline);
    deadline.tv_sec += seconds;
    // An absolute deadline, so that a signal cannot stretch the period.
    while (clock_nanosleep(clock, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void startTask(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

}  // namespace calendar
