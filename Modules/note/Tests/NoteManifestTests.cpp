#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace note {
namespace {

// Other modules reach the note module only through the service its manifest lists.
TEST(NoteManifest, DeclaresTheBackendHotkeyAndTheAppendService) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/note/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());

    EXPECT_EQ(m.id, "note");
    EXPECT_EQ(m.version, zent::moduleVersion);
    ASSERT_TRUE(m.process);
    EXPECT_EQ(m.process->exec, "zent-mod-note");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_note");
    EXPECT_TRUE(m.provides("note.createFromText"));
    EXPECT_FALSE(m.provides("note.write"));
    ASSERT_EQ(m.hotkeys.size(), 1u);
    EXPECT_EQ(m.hotkeys[0].action, "toggle");
    ASSERT_TRUE(m.settings);
    EXPECT_TRUE(m.settings->page);
    // Note windows are the bundle's own panels; the shell opens none for it.
    EXPECT_TRUE(m.windows.empty());
    EXPECT_FALSE(m.panel);
}

}  // namespace
}  // namespace note
