#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace screenshot {
namespace {

// The shell knows the module only through this file: without "capture" the bundle gets no
// screen pictures, without "ai.config" the backend's host.ai.config is refused.
TEST(ScreenshotManifest, DeclaresBackendBundleCapabilitiesHotkeysAndThePad) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/screenshot/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());

    EXPECT_EQ(m.id, "screenshot");
    EXPECT_EQ(m.version, zent::moduleVersion);
    ASSERT_TRUE(m.process);
    EXPECT_EQ(m.process->exec, "zent-mod-screenshot");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_screenshot");
    EXPECT_TRUE(m.hasCapability("capture"));
    EXPECT_TRUE(m.hasCapability("ai.config"));
    EXPECT_NE(m.window("ocrpad"), nullptr);
    std::vector<std::string> actions;
    for (const auto& hotkey : m.hotkeys) actions.push_back(hotkey.action);
    EXPECT_EQ(actions, (std::vector<std::string>{"take", "quickOcr", "fullScreen", "activeWindow", "longCapture"}));
    ASSERT_TRUE(m.settings);
    EXPECT_EQ(m.settings->secretKeys, std::vector<std::string>{"youdaoSecret"});
    EXPECT_FALSE(m.panel);  // no card, no widget
}

}  // namespace
}  // namespace screenshot
