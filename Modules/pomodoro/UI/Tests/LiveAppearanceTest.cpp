/*
 * Builds the timer's views over scripted models and switches the appearance under each one. The
 * check returns a report as text, and an empty report means the view passed. Idle and running
 * states are both covered for the card and the float.
 */
#include "PomoTestKit.h"

#include "PomoCard.h"
#include "PomoFloat.h"
#include "PomoSettings.h"
#include "PomoWidget.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace pomodoro {
namespace {

using zent::test::withRig;

// Idle uses the rig's default snapshot. Other phases get round one of four with ten minutes left,
// counted from the instant the rig's manual clock starts at, so the phase has not run out.
std::shared_ptr<test::ModelRig> rigAt(const std::string& phase) {
    if (phase == "idle") return std::make_shared<test::ModelRig>();
    return std::make_shared<test::ModelRig>(test::runningSnap(1'700'000'000'000, 10 * 60 * 1000, phase, "multi"));
}

TEST(PomodoroLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"idle card", [] { return withRig(rigAt("idle"), [](test::ModelRig& r) { return new PomoCard(*r.model); }); }},
        {"card at rest", [] { return withRig(rigAt("rest"), [](test::ModelRig& r) { return new PomoCard(*r.model); }); }},
        {"float at work", [] { return withRig(rigAt("work"), [](test::ModelRig& r) { return new PomoFloat(*r.model); }); }},
        {"idle float", [] { return withRig(rigAt("idle"), [](test::ModelRig& r) { return new PomoFloat(*r.model); }); }},
        {"settings", [] { return withRig(rigAt("idle"), [](test::ModelRig& r) { return new PomoSettings(*r.model); }); }},
        {"widget", [] { return withRig(rigAt("work"), [](test::ModelRig& r) { return new PomoWidget(*r.model); }); }},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace pomodoro
