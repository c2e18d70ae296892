/*
 * Loads the calendar's manifest.json from the source tree, parses it with ModuleManifest and
 * compares the result with the names and capabilities expected of the module. The path hangs on
 * ZENT_SOURCE_DIR, so the test needs the sources at hand when it runs.
 */
#include "ZentProto/Manifest.h"
#include "ZentVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace calendar {
namespace {

// The shell knows the module only through this file; a typo loses the tray icon or the card.
TEST(CalendarManifest, DeclaresTheBackendCardAndTrayMode) {
    std::ifstream in(std::string(ZENT_SOURCE_DIR) + "/Modules/calendar/manifest.json");
    std::ostringstream text;
    text << in.rdbuf();
    zent::ModuleManifest m = zent::ModuleManifest::fromJSON(text.str());
    EXPECT_EQ(m.id, "calendar");
    EXPECT_EQ(m.version, zent::moduleVersion);
    // Optional sections are asserted before they are dereferenced; a missing one ends the test
    // here.
    ASSERT_TRUE(m.process);
    EXPECT_EQ(m.process->exec, "zent-mod-calendar");
    ASSERT_TRUE(m.ui);
    EXPECT_EQ(m.ui->bundle, "ZentMod_calendar");
    EXPECT_TRUE(m.ownsTrayMode("calendar"));
    EXPECT_TRUE(m.hasCapability("notification"));
    EXPECT_TRUE(m.hasCapability("tray.push"));
    EXPECT_TRUE(m.uses("note.createFromText"));
    ASSERT_TRUE(m.panel && m.panel->card);
    ASSERT_EQ(m.panel->card->actions.size(), 1u);
    EXPECT_EQ(m.panel->card->actions[0].id, "fortune");
    ASSERT_TRUE(m.settings);
    EXPECT_TRUE(m.settings->page);
}

}  // namespace
}  // namespace calendar
