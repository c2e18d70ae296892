/*
 * Parses the module's real manifest from the source tree and checks it against what the program
 * relies on: its id, executable, UI bundle, capabilities, tray mode, panel card and settings page.
 */
#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace battery {
namespace {

// The shell grants the battery readers only to a module that claims them here.
TEST(BatteryManifest, ClaimsTheBatteryReadersAndTheTrayIcon) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/battery/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());

    EXPECT_EQ(m.id, "battery");
    // The manifest's version must equal the built-in one, so the two have to change together.
    EXPECT_EQ(m.version, zent::moduleVersion);
    // Stops the test here if the section is absent, because the next line dereferences it.
    ASSERT_TRUE(m.process);
    EXPECT_EQ(m.process->exec, "zent-mod-battery");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_battery");
    for (const char* capability : {"tray.push", "ble.battery", "hid.logitech", "power.assertion"})
        EXPECT_TRUE(m.hasCapability(capability)) << capability;
    EXPECT_TRUE(m.ownsTrayMode("battery"));
    ASSERT_TRUE(m.panel && m.panel->card);
    ASSERT_TRUE(m.settings);
    EXPECT_TRUE(m.settings->page);
}

}  // namespace
}  // namespace battery
