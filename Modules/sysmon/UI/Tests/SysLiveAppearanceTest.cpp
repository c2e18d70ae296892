/*
 * Runs the kit's live colour switch check over the module's views: the card at two loads, the
 * settings page and the ports window. Each builder makes its own rig and view when called, so no
 * two checks share a shell or a model. An empty report is the pass.
 */
#include "SysTestKit.h"

#include "PortsWindow.h"
#include "SysCard.h"
#include "SysSettings.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace sysmon {
namespace {

using zent::test::withRig;

// The rig answers sys.snapshot with this CPU value from its start, so the model is filled before
// the card is made.
zent::test::ViewBuilder card(double cpu) {
    return [cpu] {
        return withRig(std::make_shared<test::Rig>("{}", test::sample(cpu)), [](test::Rig& r) { return new SysCard(r.model()); });
    };
}

// The ports window with its listing in: one row plain, one on loopback, one with markup in its name.
zent::test::ViewBuilder portsWindow() {
    return [] {
        return withRig(std::make_shared<test::Rig>(), [](test::Rig& r) {
            // Scripted before the event below, which settles at once and needs the list ready to
            // fill the rows.
            r.shell->answers["ports.list"] = test::replyWith(std::vector<PortEntry>{
                test::port(80, 4120, "nginx", "nginx: master process"), test::port(5432, 812, "postgres", "", "127.0.0.1"),
                test::port(8080, 977, "<b>java</b>", "", "[::1]", "IPv6")});
            auto* window = new PortsWindow(r.ports());
            r.event("windowShown", R"("ports")");
            return window;
        });
    };
}

TEST(SysmonLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"card", card(37.4)},
        {"card under load", card(96)},
        {"settings",
         [] {
             return withRig(std::make_shared<test::Rig>(),
                            [](test::Rig& r) { return new SysSettings(r.model(), SysSettings::refreshOptions()); });
         }},
        {"ports window", portsWindow()},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace sysmon
