#include "vibeusage/Core/ScanLoop.h"

#include <cerrno>
#include <ctime>
#include <thread>

namespace vibeusage {

void startScanLoop(std::function<void()> pass, std::chrono::seconds pause) {
    std::thread([pass = std::move(pass), pause] {
        for (;;) {
            pass();
            timespec until{};
            ::clock_gettime(CLOCK_BOOTTIME, &until);
            until.tv_sec += static_cast<time_t>(pause.count());
            while (::clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
        }
    }).detach();
}

}  // namespace vibeusage
