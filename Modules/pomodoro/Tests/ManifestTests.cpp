/*
 * Reads the module's manifest.json from the source tree, parses it with ModuleManifest::fromJSON
 * and compares the result with the names and sizes spelled out here. A rename in the manifest
 * therefore has to be repeated in this test.
 */
#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pomodoro {
namespace {

// The shell only knows the module through this file; a typo here loses the window or the tray.
TEST(PomodoroManifest, DeclaresTheBackendWindowHotkeyAndTrayMode) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/pomodoro/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());

    EXPECT_EQ(m.id, "pomodoro");
    EXPECT_EQ(m.version, zent::moduleVersion);
    // ASSERT stops the test when an optional section is absent, so the dereference on the next
    // line is never reached with nothing in it.
    ASSERT_TRUE(m.process);
    EXPECT_EQ(m.process->exec, "zent-mod-pomodoro");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_pomodoro");
    const auto* window = m.window("float");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width, 220);
    ASSERT_EQ(m.hotkeys.size(), 1u);
    EXPECT_EQ(m.hotkeys[0].action, "float");
    EXPECT_TRUE(m.ownsTrayMode("pomodoro"));
    EXPECT_TRUE(m.hasCapability("notification"));
    EXPECT_TRUE(m.hasCapability("tray.push"));
    ASSERT_TRUE(m.panel);
    EXPECT_TRUE(m.panel->card && m.panel->widget);
    ASSERT_TRUE(m.settings);
    EXPECT_TRUE(m.settings->page);
}

}  // namespace
}  // namespace pomodoro
