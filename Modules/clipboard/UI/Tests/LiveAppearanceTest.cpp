// A live light/dark switch against a fresh start in the same appearance: the card, the history
// window and the settings page.
#include "ClipCard.h"
#include "ClipSettings.h"
#include "ClipTestKit.h"
#include "HistoryWindow.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace clipboard::test {
namespace {

using zent::test::withRig;

template <typename View>
zent::test::ViewBuilder on(std::vector<ClipEntry> listed) {
    return [listed] {
        return withRig(std::make_shared<ModelRig>(listed), [](ModelRig& r) { return new View(*r.model); });
    };
}

TEST(ClipboardLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"empty card", on<ClipCard>({})},
        {"card with entries", on<ClipCard>(rows(3))},
        {"history", on<HistoryWindow>(rows(3))},
        {"settings", on<ClipSettings>({})},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace clipboard::test
