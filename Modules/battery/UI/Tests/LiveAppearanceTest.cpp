/*
 * Puts the battery card through a live appearance switch in two states, empty and filled, and
 * expects an empty report from each.
 */
#include "BatteryTestKit.h"

#include "BatteryCard.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace battery {
namespace {

using zent::test::withRig;

zent::test::ViewBuilder card(std::optional<BatterySnapshot> snap) {
    // snap is captured by value, since the builder runs after card() has returned; each run makes
    // its own Rig.
    return [snap] {
        return withRig(std::make_shared<test::Rig>("{}", snap), [](test::Rig& r) { return new BatteryCard(r.model()); });
    };
}

TEST(BatteryLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"no battery", card(test::snapshot(std::nullopt))},
        {"low battery and devices",
         card(test::snapshot(test::internal(9, "discharging", 91, 40),
                             {Peripheral{"键盘", 55, "keyboard", true}, Peripheral{"耳机", 0, "headphones", false}}))},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace battery
