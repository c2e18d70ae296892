/*
 * Parses the module's manifest from the source tree and checks the names, version and window size
 * it declares. The ASSERT lines stop the test before an absent optional, a null window or an empty
 * hotkey list would be dereferenced.
 */
#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace shelf {
namespace {

// The bundle shows the window "shelf" and answers the hotkey "toggle"; both must be declared.
TEST(ShelfManifest, DeclaresTheBackendWindowAndHotkey) {
    // ZENT_SOURCE_DIR makes the path independent of the working directory the tests run in.
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/shelf/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());
    EXPECT_EQ(m.id, "shelf");
    EXPECT_EQ(m.version, zent::moduleVersion);
    ASSERT_TRUE(m.process);
    EXPECT_EQ(m.process->exec, "zent-mod-shelf");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_shelf");
    const auto* window = m.window("shelf");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width, 240);
    ASSERT_EQ(m.hotkeys.size(), 1u);
    EXPECT_EQ(m.hotkeys[0].action, "toggle");
    EXPECT_FALSE(m.panel && m.panel->card) << "the shelf has no card";
}

}  // namespace
}  // namespace shelf
