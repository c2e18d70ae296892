#pragma once
// Tells when the machine's power supplies may have changed: at once when the kernel says so (a
// uevent of the power_supply subsystem: a charger plugged in, a battery added, a new charge on
// most batteries), and otherwise at the latest a fallback period after the last look, for
// batteries whose charge falls without a word and for places where uevents do not arrive
// (containers). Between those, nothing runs.
#include "ZentModuleRuntime/EventLoop.h"

#include <chrono>
#include <functional>
#include <string_view>

namespace battery {

// Whether one uevent message ("change@/devices/...\0ACTION=change\0SUBSYSTEM=power_supply\0...")
// is about a power supply.
bool isPowerSupplyEvent(std::string_view message);

class SupplyWatch {
public:
    // The kernel's uevent socket, non-blocking; -1 where it cannot be opened (the fallback then
    // does all the work).
    static int openKernelEvents();

    // Takes `events` (a datagram socket of uevent messages, or -1) and runs `look` on the loop
    // after each burst of power-supply events, after each fallback period without a look, and
    // on lookNow(). The loop's thread does the waiting: the watch keeps no thread of its own.
    SupplyWatch(zent::EventLoop& loop, int events, std::chrono::milliseconds fallback, std::function<void()> look);
    ~SupplyWatch();
    SupplyWatch(const SupplyWatch&) = delete;
    SupplyWatch& operator=(const SupplyWatch&) = delete;

    // A look as soon as the loop gets to it (after a wake from sleep).
    void lookNow();

private:
    void eventsReady(short revents);  // on the loop
    // Reads every waiting message; true when one of them was about a power supply.
    bool drainEvents();

    zent::EventLoop& loop_;
    int events_;  // -1 once it has hung up
    zent::EventLoop::Id look_ = 0;
    zent::EventLoop::Id watch_ = 0;
};

}  // namespace battery
