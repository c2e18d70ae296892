#include "vibeusage/Core/ScanLoop.h"

#include "ZentModuleRuntime/PeriodicTask.h"

namespace vibeusage {

void startScanLoop(std::function<void()> pass, std::chrono::seconds pause) {
    zent::startPeriodic(std::move(pass), pause);
}

}  // namespace vibeusage
