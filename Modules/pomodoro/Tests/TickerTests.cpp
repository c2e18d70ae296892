// The ticker's thread: there while steps are due, gone when none is, back on a nudge.
#include "pomodoro/Core/Announcements.h"
#include "pomodoro/Core/Ticker.h"

#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace pomodoro {
namespace {

using namespace std::chrono_literals;
using zent::testing::waitUntil;

TEST(Ticker, StepsWhileAskedThenEndsItsThreadUntilNudged) {
    std::atomic<int> steps{0};
    std::atomic<int> wanted{3};  // steps that ask for another one
    Ticker ticker([&] { return ++steps < wanted; }, 5ms);
    EXPECT_FALSE(ticker.active());  // nothing runs before the first nudge

    ticker.nudge();
    EXPECT_TRUE(waitUntil([&] { return !ticker.active(); }));
    EXPECT_EQ(steps, 3);

    wanted = 0;
    ticker.nudge();
    EXPECT_TRUE(waitUntil([&] { return !ticker.active(); }));
    EXPECT_EQ(steps, 4);  // one step, and no schedule after it
}

TEST(Ticker, ANudgeStepsAtOnceInsteadOfAfterThePeriod) {
    std::atomic<int> steps{0};
    Ticker ticker([&] { return ++steps > 0; }, 1h);
    ticker.nudge();
    ASSERT_TRUE(waitUntil([&] { return steps == 1; }));
    ticker.nudge();
    EXPECT_TRUE(waitUntil([&] { return steps == 2; }));
    EXPECT_TRUE(ticker.active());  // waiting out the hour: the destructor must not
}

TEST(Ticker, ANudgeDuringAStepThatEndsTheScheduleStillSteps) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> steps{0};
    Ticker ticker(
        [&] {
            if (++steps == 1) {
                entered.set_value();
                released.wait();
            }
            return false;
        },
        1h);
    ticker.nudge();
    entered.get_future().wait();
    ticker.nudge();  // the state changed while the step ran: its "no more" is out of date
    release.set_value();
    EXPECT_TRUE(waitUntil([&] { return steps == 2 && !ticker.active(); }));
}

TEST(Announcements, RunInPostingOrderOnAThreadThatEndsWhenDone) {
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Announcements announcements;
    EXPECT_FALSE(announcements.busy());
    announcements.post([&] { released.wait(); });  // a notification the shell sits on
    for (int i = 0; i < 3; ++i)
        announcements.post([&, i] {
            std::lock_guard guard(mutex);
            order.push_back(i);
        });
    EXPECT_TRUE(announcements.busy());
    release.set_value();
    EXPECT_TRUE(waitUntil([&] { return !announcements.busy(); }));
    std::lock_guard guard(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace pomodoro
