/*
 * Adapts fixed-pause passes to the paced form, which hands them to the shared event loop.
 */
#include "ZentModuleRuntime/PeriodicTask.h"

#include "ZentModuleRuntime/EventLoop.h"

namespace zent {

void startPeriodicPaced(std::function<std::chrono::milliseconds()> pass, std::chrono::milliseconds firstDelay) {
    EventLoop::shared().every(std::move(pass), firstDelay);
}

void startPeriodic(std::function<void()> pass, std::chrono::milliseconds pause) {
    startPeriodicPaced(
        [pass = std::move(pass), pause] {
            // The pause counts from the pass's end: a 3 s pass with a 10 s pause starts about
            // every 13 s.
            pass();
            return pause;
        },
        std::chrono::milliseconds(0));
}

}  // namespace zent
