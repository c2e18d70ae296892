/*
 * Builds the shelf window, empty and filled, and the settings page, and expects an empty report
 * from the live appearance check for each.
 */
#include "ShelfTestKit.h"

#include "ShelfSettings.h"
#include "ShelfWindow.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace shelf {
namespace {

using zent::test::withRig;

// The returned builder keeps its own copy of the items and makes a fresh rig on each call, so no
// model is shared between views.
template <typename View>
zent::test::ViewBuilder on(std::vector<ShelfItem> items) {
    return [items] {
        return withRig(std::make_shared<test::ModelRig>(items), [](test::ModelRig& r) { return new View(*r.model); });
    };
}

TEST(ShelfLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"empty shelf", on<ShelfWindow>({})},
        {"shelf with files", on<ShelfWindow>(test::threeItems())},
        {"settings", on<ShelfSettings>({})},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace shelf
