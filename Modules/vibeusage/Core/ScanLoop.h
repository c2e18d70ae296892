#pragma once
// When the engine scans on its own: at once, soon after the log folders report a change, and
// `pause` after each scan while the engine needs scans without events (figures that slide with
// the clock, folders that cannot be watched). Nothing else wakes it: at rest it holds no thread
// and no timer. Every call comes from the one thread that waits on `descriptor()`.
#include <chrono>
#include <cstdint>
#include <functional>

namespace vibeusage {

class ScanLoop {
public:
    // `scan` runs one scan and says whether the next is due after the pause without an event.
    ScanLoop(std::function<bool()> scan, std::chrono::milliseconds pause);
    ~ScanLoop();
    ScanLoop(const ScanLoop&) = delete;
    ScanLoop& operator=(const ScanLoop&) = delete;

    // A timer on the boot-time clock, so that time asleep counts towards a pause.
    int descriptor() const { return timer_; }
    // A scan within `delay`, unless one is due sooner.
    void scanWithin(std::chrono::milliseconds delay);
    // The timer is readable: runs the scan and sets the next.
    void fire();

private:
    void setDue(std::int64_t dueNs);

    std::function<bool()> scan_;
    std::chrono::milliseconds pause_;
    int timer_;
    std::int64_t dueNs_ = -1;  // none set
};

}  // namespace vibeusage
