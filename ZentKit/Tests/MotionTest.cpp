/*
 * Checks the shared curves and durations, property animation, the shrinking of pressed buttons and
 * the pulse. Reduced motion is a process-wide override that the tests switch on and off to compare
 * an immediate change with an animated one. Where a test reads a value right after starting an
 * animation, it relies on the event loop not having run in between; the end value is then awaited
 * with waitUntil.
 */
#include "TestApp.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Motion/ZentPress.h"
#include "ZentKit/Motion/ZentPulse.h"
#include "ZentKit/Motion/ZentScaleEffect.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace zent {
namespace {

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { test::app(); }
    // Withdraws the override, which would otherwise carry over into the next test.
    void TearDown() override { ZentMotion::setReduceMotion(std::nullopt); }
};

TEST_F(MotionTest, CurvesShareTheHouseShape) {
    ZentAnimation spring = ZentMotion::spring(0.3);
    EXPECT_EQ(spring.durationMs, 300);
    EXPECT_EQ(ZentMotion::collapse().durationMs, 260);
    // The durations differ, 300 against 260 ms, but the curves are sampled by progress and so must
    // agree at each point.
    for (double t : {0.1, 0.3, 0.6}) EXPECT_DOUBLE_EQ(spring.curve.valueForProgress(t), ZentMotion::collapse().curve.valueForProgress(t));
    EXPECT_EQ(ZentMotion::caCurve(), ZentMotion::caCurve());
    // The curve rushes ahead early: two thirds of the way in the first fifth.
    EXPECT_GT(ZentMotion::caCurve().valueForProgress(0.2), 0.6);
    EXPECT_EQ(ZentMotion::quick().durationMs, 150);
    EXPECT_EQ(ZentMotion::page().durationMs, 160);
}

TEST_F(MotionTest, ReduceMotionAppliesChangesAtOnce) {
    QObject target;
    target.setProperty("level", 0.0);
    ZentMotion::setReduceMotion(true);
    EXPECT_TRUE(ZentMotion::reduced());
    // Null means that no animation was started; the property already has its final value when
    // animate() returns.
    EXPECT_EQ(ZentMotion::animate(&target, "level", 1.0, ZentMotion::collapse()), nullptr);
    EXPECT_EQ(target.property("level").toDouble(), 1.0);

    ZentMotion::setReduceMotion(false);
    auto* running = ZentMotion::animate(&target, "level", 2.0, ZentMotion::collapse());
    ASSERT_NE(running, nullptr);
    EXPECT_LT(target.property("level").toDouble(), 2.0);
    EXPECT_TRUE(test::waitUntil([&] { return target.property("level").toDouble() == 2.0; }));
}

TEST_F(MotionTest, PressedButtonsShrinkEvenWithoutAnimation) {
    ZentMotion::setReduceMotion(true);
    QPushButton button("go");
    ZentScaleEffect* effect = zentPressable(&button);
    emit button.pressed();
    // The signal is handled directly, so the scale can be read at once. Reduced motion takes away
    // the travel, not the shrinking.
    EXPECT_DOUBLE_EQ(effect->scale(), 0.85);
    emit button.released();
    EXPECT_DOUBLE_EQ(effect->scale(), 1.0);

    ZentMotion::setReduceMotion(false);
    emit button.pressed();
    EXPECT_GT(effect->scale(), 0.85);  // on its way, not there yet
    EXPECT_TRUE(test::waitUntil([&] { return effect->scale() == 0.85; }));
}

TEST_F(MotionTest, PulseFramesPassThroughTheKeyframes) {
    struct Case {
        double t, scale, glow;
    };
    // A glow of -1 marks a row whose glow is not compared exactly; for 0.297 it is only required
    // to be above zero, further down. The row at 2 checks that the view is at rest again after the
    // pulse.
    const Case cases[] = {{0, 1, 0}, {0.134, 0.78, 0.16}, {0.297, 1.12, -1}, {0.48, 1, 0}, {2, 1, 0}};
    for (const Case& c : cases) {
        auto frame = ZentPulse::frameAt(c.t);
        EXPECT_NEAR(frame.scale, c.scale, 1e-9) << c.t;
        if (c.glow >= 0) {
            EXPECT_NEAR(frame.glow, c.glow, 1e-9) << c.t;
        }
    }
    EXPECT_LT(ZentPulse::frameAt(0.07).scale, 1.0);
    EXPECT_GT(ZentPulse::frameAt(0.297).glow, 0.0);
}

TEST_F(MotionTest, APulsePlaysOnEachChangeUnlessMotionIsReduced) {
    QWidget view;
    ZentPulse* pulse = zentPulse(&view, Qt::red);
    pulse->setTrigger(0);
    EXPECT_FALSE(pulse->running());  // not a change
    ZentMotion::setReduceMotion(true);
    pulse->setTrigger(1);
    EXPECT_FALSE(pulse->running());
    EXPECT_EQ(pulse->effect()->scale(), 1.0);

    ZentMotion::setReduceMotion(false);
    pulse->setTrigger(2);
    EXPECT_TRUE(pulse->running());
    double smallest = 1;
    EXPECT_TRUE(test::waitUntil([&] {
        // Sampled on each turn of the wait. A turn can miss the lowest keyframe, 0.78, so the
        // limit below is a looser 0.95.
        smallest = std::min(smallest, pulse->effect()->scale());
        return !pulse->running();
    }));
    EXPECT_LT(smallest, 0.95);
    EXPECT_EQ(pulse->effect()->scale(), 1.0);
    EXPECT_EQ(pulse->effect()->glow(), 0.0);
}

}  // namespace
}  // namespace zent
