#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vibeusage {
namespace {

// The shell knows the module only through this file: the card button "refresh" and the
// notification capability are what the bundle and the engine rely on.
TEST(VibeusageManifest, DeclaresTheBackendCardWidgetAndNotifications) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/vibeusage/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());
    EXPECT_EQ(m.id, "vibeusage");
    EXPECT_EQ(m.version, zent::moduleVersion);
    ASSERT_TRUE(m.process);
    EXPECT_EQ(m.process->exec, "zent-mod-vibeusage");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_vibeusage");
    EXPECT_TRUE(m.hasCapability("notification"));
    ASSERT_TRUE(m.panel && m.panel->card && m.panel->widget);
    ASSERT_EQ(m.panel->card->actions.size(), 1u);
    EXPECT_EQ(m.panel->card->actions[0].id, "refresh");
    ASSERT_TRUE(m.settings);
    EXPECT_TRUE(m.settings->page);
}

}  // namespace
}  // namespace vibeusage
