/*
 * Runs the shared live appearance check on the card and the settings page in several states; an
 * empty report means the view passed.
 */
#include "LanTestKit.h"

#include "LanCard.h"
#include "LanSettings.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace lanshare {
namespace {

using zent::test::withRig;

// Returns a recipe and not a view: each call of it makes a new rig and a new view. The status and
// the log text are captured by value because the recipe outlives this call.
template <typename View>
zent::test::ViewBuilder on(std::optional<LanInfo> status, std::string logs = "[]") {
    return [status, logs] {
        return withRig(std::make_shared<test::ModelRig>(status), [logs](test::ModelRig& r) {
            // Set before the view exists, so that a log request made by the view already finds
            // this answer.
            r.shell->answers["lan.logs"] = test::reply(logs);
            auto* view = new View(*r.model);
            r.settle();
            return view;
        });
    };
}

TEST(LanshareLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const char* twoVisits =
        R"([{"time":"10:00:01","ip":"192.168.1.5","path":"文件.txt","kind":"下载"},)"
        R"({"time":"10:00:02","ip":"192.168.1.6","path":"/","kind":"访问"}])";
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"stopped card", on<LanCard>(LanInfo::stopped())},
        {"running card", on<LanCard>(test::runningInfo())},
        {"card after a failed start", on<LanCard>(test::failedStart())},
        {"settings with visits", on<LanSettings>(LanInfo::stopped(), twoVisits)},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace lanshare
