/*
 * Keeps the delays asked for in a list, each due on the object's own millisecond counter, and runs
 * their callbacks when a test calls advance or fireFirst. Both take a wait out of the list before
 * handing it to end, because its callback may ask for a new one. The function that delay returns
 * captures this object, which must therefore outlive it.
 */
#include "ZentKit/Tests/FakeDelays.h"

#include "ZentKit/Tests/TestApp.h"

#include <stdexcept>

namespace zent::test {

ZentDelay FakeDelays::delay() {
    return [this](std::chrono::milliseconds wait, const QObject* guard, std::function<void()> fire) {
        lastWait_ = wait;
        // A null QPointer can mean no guard or a deleted one; the flag tells end which it is.
        pending_.push_back({now_ + wait.count(), wait, QPointer<const QObject>(guard), guard != nullptr, std::move(fire)});
    };
}

void FakeDelays::end(Wait wait) {
    // A wait whose guard has gone ends silently, as the Qt timer does.
    if (!wait.guarded || wait.guard) wait.fire();
    if (turns_ > 0) spin(turns_);
}

void FakeDelays::advance(std::int64_t ms) {
    if (turns_ > 0) spin(turns_);
    const std::int64_t target = now_ + ms;
    for (;;) {
        auto next = pending_.end();
        // The strict comparison lets waits with equal due times end in the order asked.
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->due <= target && (next == pending_.end() || it->due < next->due)) next = it;
        if (next == pending_.end()) break;
        Wait wait = std::move(*next);
        pending_.erase(next);
        now_ = wait.due;
        end(std::move(wait));
    }
    now_ = target;
}

void FakeDelays::fireFirst() {
    if (pending_.empty()) throw std::logic_error("no pending wait");
    Wait wait = std::move(pending_.front());
    pending_.erase(pending_.begin());
    end(std::move(wait));
}

std::vector<std::chrono::milliseconds> FakeDelays::waits() const {
    std::vector<std::chrono::milliseconds> out;
    for (const Wait& w : pending_) out.push_back(w.length);
    return out;
}

}  // namespace zent::test
