#pragma once
// The kit's timers for tests: nothing fires until the test moves time on (or fires a timer by
// hand), so no test waits for real time. The monotonic time and the wall clock move apart, as
// they do when the machine sleeps.
#include "ZentKit/ZentTimer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace zent::test {

class FakeTimers {
public:
    ZentTimerFactory factory();

    // Fires every monotonic timer that falls due up to now + ms, in time order, and those that
    // the callbacks start; a repeating timer fires once for each period that passes.
    void advance(std::int64_t ms);
    // Fires every monotonic timer that is pending now, once, in the order the timers were made.
    int fireAll();
    // The same, for the pending timers of one duration only.
    int fire(std::chrono::milliseconds after);
    bool pending(std::chrono::milliseconds after) const;
    int pendingCount() const;
    // The delays of the monotonic timers now pending, measured from now.
    std::vector<std::int64_t> delays() const;

    // The instants of the wall-clock alarms now pending.
    std::vector<std::int64_t> wallAlarms() const;
    // The wall clock stands at epochMs, for instance after a suspend: the alarms due by then go
    // off, while the monotonic timers stay where they were.
    void wallClockReaches(std::int64_t epochMs);
    // Somebody set the wall clock: every pending alarm ends with its clockSet.
    void wallClockSet();

private:
    struct Slot;
    class Handle;
    template <class Pick>
    int fireNow(Pick pick);
    template <class Pick>
    void endWall(Pick pick, bool set);

    std::int64_t now_ = 0;
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace zent::test
