#include "pomodoro/Core/Ticker.h"

#include <time.h>

#include <cerrno>
#include <thread>

namespace pomodoro {
namespace {

clockid_t sleepClock() {
    timespec probe{};
    // Kernels without a boot-time clock still give a steady one.
    return clock_gettime(CLOCK_BOOTTIME, &probe) == 0 ? CLOCK_BOOTTIME : CLOCK_MONOTONIC;
}

void sleepOneSecond(clockid_t clock) {
    timespec deadline{};
    clock_gettime(clock, &deadline);
    deadline.tv_sec += 1;
    // An absolute deadline, so that a signal cannot stretch or shorten the period.
    while (clock_nanosleep(clock, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace

void startTicker(std::function<void()> step) {
    std::thread([step = std::move(step)] {
        const clockid_t clock = sleepClock();
        for (;;) {
            step();
            sleepOneSecond(clock);
        }
    }).detach();
}

}  // namespace pomodoro
