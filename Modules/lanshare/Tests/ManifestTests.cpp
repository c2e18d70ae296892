#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace lanshare {
namespace {

// The shell only knows the module through this file; a typo here loses the backend or the
// card's folder button.
TEST(LanshareManifest, DeclaresTheBackendBundleAndTheOpenFolderButton) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/lanshare/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    const zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());

    EXPECT_EQ(m.id, "lanshare");
    EXPECT_EQ(m.version, zent::moduleVersion);
    ASSERT_TRUE(m.process);
    EXPECT_EQ(m.process->exec, "zent-mod-lanshare");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_lanshare");
    ASSERT_TRUE(m.panel && m.panel->card);
    EXPECT_FALSE(m.panel->widget);
    ASSERT_EQ(m.panel->card->actions.size(), 1u);
    EXPECT_EQ(m.panel->card->actions[0].id, "openDir");
    EXPECT_TRUE(m.windows.empty());
    ASSERT_TRUE(m.settings);
    EXPECT_TRUE(m.settings->page);
}

}  // namespace
}  // namespace lanshare
