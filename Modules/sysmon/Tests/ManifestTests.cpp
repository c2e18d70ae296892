/*
 * Parses the module's manifest from the source tree and compares it with the names and the version
 * that the backend uses. Optional sections are asserted before they are read, so a missing one
 * ends the test instead of being dereferenced.
 */
#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace sysmon {
namespace {

// The shell knows the module only through this file: a typo loses the window or a tray mode.
TEST(SysmonManifest, DeclaresTheBackendThePortsWindowAndTheThreeTrayModes) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/sysmon/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());

    EXPECT_EQ(m.id, "sysmon");
    EXPECT_EQ(m.version, zent::moduleVersion);
    ASSERT_TRUE(m.process);
    // The same program name that the backend tests launch.
    EXPECT_EQ(m.process->exec, "zent-mod-sysmon");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_sysmon");
    const auto* window = m.window("ports");
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->width, 420);
    EXPECT_GE(window->height, 360);
    // These must match the modes trayTexts produces, and pushing them relies on the capability
    // checked next.
    for (const char* mode : {"cpu", "mem", "net"}) EXPECT_TRUE(m.ownsTrayMode(mode)) << mode;
    EXPECT_TRUE(m.hasCapability("tray.push"));
    ASSERT_TRUE(m.panel && m.panel->card);
    ASSERT_EQ(m.panel->card->actions.size(), 1u);
    EXPECT_EQ(m.panel->card->actions[0].symbol, "powerplug");
    ASSERT_TRUE(m.settings);
    EXPECT_TRUE(m.settings->page);
}

}  // namespace
}  // namespace sysmon
