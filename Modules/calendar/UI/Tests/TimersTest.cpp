// The bundle's own wall-clock alarm, on the real kernel timer.

#include "Timers.h"

#include "ZentKit/Tests/TestApp.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QObject>
#include <QTest>

#include <memory>

namespace calendar {
namespace {

TEST(WallClockAlarmTest, GoesOffAtItsInstantAndOnlyOnce) {
    zent::test::app();
    QObject guard;
    int fired = 0, set = 0;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    qtTimers().atWallTime(now + 30, &guard, [&] { ++fired; }, [&] { ++set; });
    // An instant already past goes off at once: a machine that slept through it catches up.
    qtTimers().atWallTime(now - 60'000, &guard, [&] { ++fired; }, [&] { ++set; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 2; }, 10'000));
    QTest::qWait(50);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(set, 0);
}

TEST(WallClockAlarmTest, AGoneGuardSilencesIt) {
    zent::test::app();
    int fired = 0;
    auto guard = std::make_unique<QObject>();
    qtTimers().atWallTime(QDateTime::currentMSecsSinceEpoch() + 20, guard.get(), [&] { ++fired; }, [&] { ++fired; });
    guard.reset();
    int witness = 0;
    QObject other;
    qtTimers().atWallTime(QDateTime::currentMSecsSinceEpoch() + 40, &other, [&] { ++witness; }, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return witness == 1; }, 10'000));
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace calendar
