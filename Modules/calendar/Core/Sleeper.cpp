/*
 * Hands waiting to the runtime's boot-clock sleep and starts background work on detached threads,
 * which cannot be joined.
 */
#include "calendar/Core/Sleeper.h"

#include "ZentModuleRuntime/PeriodicTask.h"

#include <thread>

namespace calendar {

void BootSleeper::sleepSeconds(int seconds) {
    zent::sleepOnBootClock(std::chrono::seconds(seconds));
}

void startTask(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

}  // namespace calendar
