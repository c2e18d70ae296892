// The kit's timers on the real Qt timers and the real kernel wall-clock timer.
#include "TestApp.h"

#include "ZentKit/ZentTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include <cerrno>
#include <memory>

namespace zent {
namespace {

TEST(ZentTimerTest, AWallClockAlarmGoesOffAtItsInstantAndOnlyOnce) {
    test::app();
    int fired = 0, set = 0;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    auto soon = qtTimers()();
    auto past = qtTimers()();
    soon->startAtWallTime(now + 30, [&] { ++fired; }, [&] { ++set; });
    // An instant already past goes off at once: a machine that slept through it catches up.
    past->startAtWallTime(now - 60'000, [&] { ++fired; }, [&] { ++set; });
    EXPECT_TRUE(soon->pending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 2; }, 10'000));
    QTest::qWait(50);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(set, 0);
    EXPECT_FALSE(soon->pending());
}

// Without a wall-clock timer (no descriptors left, say) the wait runs on a plain timer, and
// the callback it was given still runs, once.
TEST(ZentTimerTest, WithoutAWallClockTimerTheAlarmStillGoesOff) {
    test::app();
    auto refuse = [](int, int) {
        errno = EMFILE;
        return -1;
    };
    auto timer = qtTimers(refuse)();
    int fired = 0, set = 0;
    timer->startAtWallTime(QDateTime::currentMSecsSinceEpoch() + 30, [&] { ++fired; }, [&] { ++set; });
    EXPECT_TRUE(timer->pending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 10'000));
    // Whatever a second firing would have queued is delivered here; none is pending after.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(set, 0);
    EXPECT_FALSE(timer->pending());
}

TEST(ZentTimerTest, DestroyingOrCancellingSilencesIt) {
    test::app();
    int fired = 0;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    auto destroyed = qtTimers()();
    destroyed->startAtWallTime(now + 20, [&] { ++fired; }, [&] { ++fired; });
    destroyed.reset();
    auto cancelled = qtTimers()();
    cancelled->startAtWallTime(now + 20, [&] { ++fired; }, [&] { ++fired; });
    cancelled->cancel();
    auto plain = qtTimers()();
    plain->start(std::chrono::milliseconds(20), [&] { ++fired; });
    plain->cancel();
    EXPECT_FALSE(plain->pending());

    int witness = 0;
    auto other = qtTimers()();
    other->startAtWallTime(now + 40, [&] { ++witness; }, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return witness == 1; }, 10'000));
    QTest::qWait(30);
    EXPECT_EQ(fired, 0);
}

// The turn of the day aims the next alarm from inside the one that went off.
TEST(ZentTimerTest, AWallClockAlarmCanStartItsTimerAgainFromItsCallback) {
    test::app();
    auto timer = qtTimers()();
    int fired = 0;
    std::function<void()> aim = [&] {
        if (++fired < 3) timer->startAtWallTime(QDateTime::currentMSecsSinceEpoch() + 5, aim, {});
    };
    timer->startAtWallTime(QDateTime::currentMSecsSinceEpoch() + 5, aim, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 3; }, 10'000));
    EXPECT_FALSE(timer->pending());
}

TEST(ZentTimerTest, ARepeatingTimerKeepsFiringUntilStartedAsAOneShot) {
    test::app();
    auto timer = qtTimers()();
    int ticks = 0, once = 0;
    timer->startRepeating(std::chrono::milliseconds(1), [&] { ++ticks; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 10'000));
    timer->start(std::chrono::milliseconds(1), [&] { ++once; });
    const int before = ticks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return once == 1; }, 10'000));
    QTest::qWait(20);
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(timer->pending());
}

}  // namespace
}  // namespace zent
