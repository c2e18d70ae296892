/*
 * Reads the clipboard module's manifest from the source tree and checks it twice, once through the
 * typed parser for identity, process, window, hotkey and capabilities, and once as raw JSON for
 * the settings' defaults.
 */
#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

TEST(ClipboardManifest, DeclaresWhatTheModuleUses) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/clipboard/manifest.json");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zent::ModuleManifest manifest = zent::ModuleManifest::fromJSON(text);
    EXPECT_EQ(manifest.id, "clipboard");
    // The manifest's version and the compiled constant must change together.
    EXPECT_EQ(manifest.version, zent::moduleVersion);
    ASSERT_TRUE(manifest.process);
    EXPECT_EQ(manifest.process->exec, "zent-mod-clipboard");
    ASSERT_TRUE(manifest.ui);
    EXPECT_EQ(manifest.ui->bundle, "ZentMod_clipboard");
    EXPECT_NE(manifest.window("history"), nullptr);
    // An exact count, so a second hotkey has to be added here too; it also guards the indexing
    // below.
    ASSERT_EQ(manifest.hotkeys.size(), 1u);
    EXPECT_EQ(manifest.hotkeys[0].action, "toggleHistory");
    EXPECT_EQ(manifest.hotkeys[0].handler, "ui:toggleHistory");
    for (const char* capability : {"pasteboard.watch", "pasteboard.write", "pasteboard.pasteInto"})
        EXPECT_TRUE(manifest.hasCapability(capability)) << capability;

    // The settings' defaults ride along for the shell, which seeds a new module's settings with them.
    zent::JSONValue raw = zent::JSONValue::parse(text);
    const zent::JSONValue* defaults = raw.get({"settings", "defaults"});
    ASSERT_NE(defaults, nullptr);
    // The whole object is compared, so a default added, dropped or changed in the manifest fails
    // here until this list matches.
    EXPECT_EQ(*defaults, zent::JSONValue::object({{"retentionDays", 7},
                                                  {"ocr", false},
                                                  {"paused", false},
                                                  {"ignoredSources", zent::JSONValue::array({})},
                                                  {"quickPaste", false},
                                                  {"shiftPastesText", false}}));
}

}  // namespace
