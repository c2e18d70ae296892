#pragma once
// Tells when the machine's power supplies may have changed: at once when the kernel says so (a
// uevent of the power_supply subsystem: a charger plugged in, a battery added, a new charge on
// most batteries), and otherwise at the latest a fallback period after the last look, for
// batteries whose charge falls without a word and for places where uevents do not arrive
// (containers). Between those, its thread sleeps.
#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

namespace battery {

// Whether one uevent message ("change@/devices/...\0ACTION=change\0SUBSYSTEM=power_supply\0...")
// is about a power supply.
bool isPowerSupplyEvent(std::string_view message);

class SupplyWatch {
public:
    // The kernel's uevent socket, non-blocking; -1 where it cannot be opened (the fallback then
    // does all the work).
    static int openKernelEvents();

    // Takes `events` (a datagram socket of uevent messages, or -1) and runs `look` on a thread of
    // its own after each burst of power-supply events, after each fallback period without one,
    // and on lookNow().
    SupplyWatch(int events, std::chrono::milliseconds fallback, std::function<void()> look);
    ~SupplyWatch();
    SupplyWatch(const SupplyWatch&) = delete;
    SupplyWatch& operator=(const SupplyWatch&) = delete;

    // A look as soon as the thread gets to it (after a wake from sleep).
    void lookNow();

private:
    void run();
    // Reads every waiting message; true when one of them was about a power supply.
    bool drainEvents();
    void armFallback();

    int events_;  // -1 once it has hung up
    const int timer_;
    const int wake_;
    const std::chrono::milliseconds fallback_;
    const std::function<void()> look_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace battery
