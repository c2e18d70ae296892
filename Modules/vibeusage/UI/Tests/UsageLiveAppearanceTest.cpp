/*
 * Runs the kit's live appearance check over the card, the widget and the settings page. The card
 * is tried in several states, because different snapshots bring different coloured parts on
 * screen.
 */
#include "UsageTestKit.h"

#include "UsageCard.h"
#include "UsageSettings.h"
#include "UsageWidget.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace vibeusage {
namespace {

using zent::test::withRig;

template <typename View>
zent::test::ViewBuilder on(std::optional<UsageSnapshot> snap) {
    // The snapshot is captured by value because the builder runs after this function has returned.
    // Each call makes a new rig and a new view on its model.
    return [snap] {
        return withRig(std::make_shared<test::ModelRig>(snap), [](test::ModelRig& r) { return new View(*r.model); });
    };
}

TEST(UsageLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"card", on<UsageCard>(test::snapshot())},
        {"card near the limit, one tool missing", on<UsageCard>(test::snapshot(97, std::nullopt))},
        {"card, nothing detected", on<UsageCard>(std::nullopt)},
        {"widget", on<UsageWidget>(test::snapshot(85, 20))},
        {"settings", on<UsageSettings>(test::snapshot())},
    };
    // An empty report means that the check found nothing to complain about.
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace vibeusage
