#include "pomodoro/Core/Ticker.h"

#include "ZentModuleRuntime/PeriodicTask.h"

namespace pomodoro {

void startTicker(std::function<void()> step) {
    zent::startPeriodic(std::move(step), std::chrono::seconds(1));
}

}  // namespace pomodoro
