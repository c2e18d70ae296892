#pragma once
// The kit's one-shot delay for tests: a wait ends only when the test moves time on or ends it
// by hand, so no test waits for real time.
#include "ZentKit/ZentDelay.h"

#include <QPointer>

#include <cstdint>
#include <vector>

namespace zent::test {

class FakeDelays {
public:
    // Answers reach the bundle through the event loop: it turns this often before the first
    // wait ends and after each.
    explicit FakeDelays(int turns = 0) : turns_(turns) {}

    ZentDelay delay();
    // Ends every wait that falls due up to now + ms, in time order, and those they start.
    void advance(std::int64_t ms);
    // Ends the oldest wait asked for, however long it is.
    void fireFirst();
    // The lengths of the waits not yet ended, in the order they were asked for.
    std::vector<std::chrono::milliseconds> waits() const;
    // The length of the latest wait asked for.
    std::chrono::milliseconds lastWait() const { return lastWait_; }

private:
    struct Wait {
        std::int64_t due;
        std::chrono::milliseconds length;
        QPointer<const QObject> guard;
        bool guarded;
        std::function<void()> fire;
    };
    void end(Wait wait);

    int turns_;
    std::int64_t now_ = 0;
    std::chrono::milliseconds lastWait_{0};
    std::vector<Wait> pending_;
};

}  // namespace zent::test
