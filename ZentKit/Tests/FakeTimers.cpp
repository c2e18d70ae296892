/*
 * Stands in for real timers with slots that a test fires by moving a counter, by hand, or by
 * naming a wall-clock instant. The factory makes handles, and each handle shares one slot with the
 * FakeTimers object: the handle writes the slot, the object reads and fires it. Slots are
 * rewritten or freed before their callbacks run, so a callback can restart or cancel its own
 * timer. Handles keep a reference to the object, so it has to outlive them.
 */
#include "ZentKit/Tests/FakeTimers.h"

#include <functional>

namespace zent::test {

struct FakeTimers::Slot {
    enum class Kind { idle, once, repeating, wall };
    Kind kind = Kind::idle;
    std::int64_t due = 0;  // monotonic time, or the wall clock for a wall alarm
    std::int64_t every = 0;
    // The duration as asked for, kept unchanged so that fire and pending can pick timers by it.
    std::chrono::milliseconds after{0};
    std::function<void()> fire;
    std::function<void()> clockSet;

    bool monotonic() const { return kind == Kind::once || kind == Kind::repeating; }
};

class FakeTimers::Handle final : public ZentTimer {
public:
    explicit Handle(FakeTimers& owner) : owner_(owner), slot_(std::make_shared<Slot>()) { owner_.slots_.push_back(slot_); }
    // The slot stays in the owner's list after the handle has gone; resetting it to idle is what
    // keeps its callback from firing later.
    ~Handle() override { *slot_ = Slot(); }
    void start(std::chrono::milliseconds after, std::function<void()> fire) override {
        *slot_ = Slot{Slot::Kind::once, owner_.now_ + after.count(), 0, after, std::move(fire), {}};
    }
    void startRepeating(std::chrono::milliseconds every, std::function<void()> fire) override {
        *slot_ = Slot{Slot::Kind::repeating, owner_.now_ + every.count(), every.count(), every, std::move(fire), {}};
    }
    void startAtWallTime(std::int64_t epochMs, std::function<void()> fire, std::function<void()> clockSet) override {
        *slot_ = Slot{Slot::Kind::wall, epochMs, 0, {}, std::move(fire), std::move(clockSet)};
    }
    void cancel() override { *slot_ = Slot(); }
    bool pending() const override { return slot_->kind != Slot::Kind::idle; }

private:
    FakeTimers& owner_;
    std::shared_ptr<Slot> slot_;
};

ZentTimerFactory FakeTimers::factory() {
    return [this] { return std::make_unique<Handle>(*this); };
}

void FakeTimers::advance(std::int64_t ms) {
    const std::int64_t target = now_ + ms;
    for (;;) {
        std::shared_ptr<Slot> next;
        for (const auto& slot : slots_)
            if (slot->monotonic() && slot->due <= target && (!next || slot->due < next->due)) next = slot;
        if (!next) break;
        now_ = next->due;
        // Run a copy: the slot is reset below or may be overwritten by the callback itself, which
        // would destroy the function while it runs.
        std::function<void()> fire = next->fire;
        // The next period counts from the due time, so none is lost. With a period of 10,
        // advance(25) from 0 fires at 10 and 20, and delays() then gives 5.
        if (next->kind == Slot::Kind::repeating)
            next->due += next->every;
        else
            *next = Slot();
        if (fire) fire();
    }
    now_ = target;
}

template <class Pick>
int FakeTimers::fireNow(Pick pick) {
    int fired = 0;
    // A callback may make a timer and so grow slots_, which would invalidate the loop; the copy
    // also leaves such new timers out of this round.
    auto all = slots_;
    for (const auto& slot : all) {
        if (!slot->monotonic() || !pick(*slot)) continue;
        std::function<void()> fire = slot->fire;
        // Fired by hand, a repeating timer starts a full period from now: with a period of 10 and
        // now_ at 4, it is next due at 14.
        if (slot->kind == Slot::Kind::repeating)
            slot->due = now_ + slot->every;
        else
            *slot = Slot();
        if (fire) fire();
        ++fired;
    }
    return fired;
}

int FakeTimers::fireAll() {
    return fireNow([](const Slot&) { return true; });
}

int FakeTimers::fire(std::chrono::milliseconds after) {
    return fireNow([after](const Slot& slot) { return slot.after == after; });
}

bool FakeTimers::pending(std::chrono::milliseconds after) const {
    for (const auto& slot : slots_)
        if (slot->monotonic() && slot->after == after) return true;
    return false;
}

int FakeTimers::pendingCount() const {
    int n = 0;
    for (const auto& slot : slots_) n += slot->monotonic();
    return n;
}

std::vector<std::int64_t> FakeTimers::delays() const {
    std::vector<std::int64_t> out;
    for (const auto& slot : slots_)
        if (slot->monotonic()) out.push_back(slot->due - now_);
    return out;
}

std::vector<std::int64_t> FakeTimers::wallAlarms() const {
    std::vector<std::int64_t> out;
    for (const auto& slot : slots_)
        if (slot->kind == Slot::Kind::wall) out.push_back(slot->due);
    return out;
}

template <class Pick>
void FakeTimers::endWall(Pick pick, bool set) {
    // Collect first, run afterwards: an alarm that a callback starts again, even for an instant
    // already reached, is not swept up in the same pass.
    std::vector<std::function<void()>> runs;
    for (const auto& slot : slots_)
        if (slot->kind == Slot::Kind::wall && pick(*slot)) {
            runs.push_back(set ? slot->clockSet : slot->fire);
            *slot = Slot();
        }
    for (auto& run : runs)
        if (run) run();
}

// The instant is not stored, so an alarm started later for a time already past waits for the next
// call.
void FakeTimers::wallClockReaches(std::int64_t epochMs) {
    endWall([epochMs](const Slot& slot) { return slot.due <= epochMs; }, false);
}

void FakeTimers::wallClockSet() {
    endWall([](const Slot&) { return true; }, true);
}

}  // namespace zent::test
