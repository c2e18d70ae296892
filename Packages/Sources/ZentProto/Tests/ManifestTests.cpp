/*
 * Checks how a module manifest is read from JSON, which defaults fill its gaps, and which faults
 * make it unreadable. JSON text goes through fromJSON into a ModuleManifest; encode turns that
 * into a JSONValue and decode brings it back, and the two manifests must be equal. A default
 * therefore has to survive being written out, not just being read.
 */
#include "ZentProto/Manifest.h"

#include <gtest/gtest.h>

using zent::JSONValue;
using zent::ModuleManifest;

namespace {
ModuleManifest read(const std::string& json) {
    return ModuleManifest::fromJSON(json);
}
}  // namespace

TEST(Manifest, MinimalManifestTakesEveryDefault) {
    ModuleManifest m = read(R"({"id":"clipboard","version":"1.0.1"})");
    EXPECT_EQ(m.schema, 1);
    // Without a name of its own, a manifest takes its id as the name.
    EXPECT_EQ(m.name, "clipboard");
    EXPECT_EQ(m.hint, "");
    EXPECT_EQ(m.symbol, "square.grid.2x2");
    EXPECT_FALSE(m.iconSvg);
    EXPECT_EQ(m.tint, "#8e8e93");
    EXPECT_EQ(m.minShell, "1.0.0");
    EXPECT_FALSE(m.process || m.ui || m.panel || m.settings);
    EXPECT_TRUE(m.capabilities.empty() && m.windows.empty() && m.hotkeys.empty() && m.permissions.empty());
    EXPECT_TRUE(m.traySource.modes.empty());
    EXPECT_TRUE(m.services.provides.empty() && m.services.uses.empty());
    EXPECT_FALSE(m.dev);
    EXPECT_EQ(m.defaultDisplay, "card");

    JSONValue written = zent::encode(m);
    // Empty tray modes and services are still written, as empty lists, whereas the optional parts
    // checked below are left out altogether when absent.
    EXPECT_EQ(*written.get("traySource"), JSONValue::object({{"modes", JSONValue::array({})}}));
    EXPECT_EQ(*written.get("services"),
              JSONValue::object({{"provides", JSONValue::array({})}, {"uses", JSONValue::array({})}}));
    for (const char* absent : {"iconSvg", "process", "ui", "panel", "settings"}) EXPECT_EQ(written.get(absent), nullptr) << absent;
    EXPECT_EQ(zent::decode<ModuleManifest>(written), m);
}

// One bad entry deep in a list fails the whole manifest instead of being skipped: the second
// window lacks its name, and that is enough. Wrong types fail too, such as a list for traySource,
// a string for capabilities, or 1.5 for schema.
TEST(Manifest, RequiredKeysFailTheWholeManifest) {
    for (const char* json : {
             R"({"version":"1"})",
             R"({"id":"a"})",
             R"({"id":null,"version":"1"})",
             R"({"id":"a","version":"1","process":{}})",
             R"({"id":"a","version":"1","ui":{"kitMin":"1"}})",
             R"({"id":"a","version":"1","windows":[{"name":"w"},{"title":"t"}]})",
             R"({"id":"a","version":"1","panel":{"card":{"actions":[{"symbol":"x"}]}}})",
             R"({"id":"a","version":"1","hotkeys":[{}]})",
             R"({"id":"a","version":"1","services":{"provides":[{"label":"x"}]}})",
             R"({"id":"a","version":"1","traySource":{"modes":[{"mode":"m"}]}})",
             R"({"id":"a","version":"1","traySource":[]})",
             R"({"id":"a","version":"1","capabilities":"capture"})",
             R"({"id":"a","version":"1","schema":1.5})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(read(json), zent::DecodeError);
    }
    // A null name counts as absent and falls back to the id; a null id fails, since nothing can
    // stand in for it.
    EXPECT_EQ(read(R"({"id":"a","version":"1","name":null})").name, "a");
}

TEST(Manifest, CardsWidgetsWindowsAndHotkeys) {
    ModuleManifest m = read(R"({"id":"a","version":"1",
        "panel":{"card":{"actions":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"}]},"widget":true},
        "windows":[{"name":"history","style":{"shadow":false}},{"name":"history","width":10}],
        "hotkeys":[{"action":"toggle"}]})");
    ASSERT_TRUE(m.panel && m.panel->card);
    // A card keeps at most its first three actions; the fourth and fifth are cut without an error.
    ASSERT_EQ(m.panel->card->actions.size(), 3u);
    EXPECT_EQ(m.panel->card->actions[2].id, "3");
    EXPECT_EQ(m.panel->card->actions[0].symbol, "circle");
    EXPECT_EQ(m.panel->card->actions[0].label, "1");
    EXPECT_EQ(m.panel->card->actions[0].handler, "event");
    EXPECT_TRUE(m.panel->widget.has_value());

    // Two windows share this name and the first one wins, so the width is the default 360 and not
    // the 10 given by the second.
    const ModuleManifest::WindowSpec* w = m.window("history");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, 360);
    EXPECT_EQ(w->height, 280);
    EXPECT_FALSE(w->style.shadow);
    // A style that sets one field keeps the defaults for the others, so it must equal a default
    // style with just the shadow changed.
    ModuleManifest::WindowStyle expected;
    expected.shadow = false;
    EXPECT_EQ(w->style, expected);
    EXPECT_EQ(m.window("nope"), nullptr);

    EXPECT_EQ(m.hotkeys[0].defaultKey, "");
    EXPECT_EQ(m.hotkeys[0].label, "toggle");
    // The handler is built from the action when none is given: "toggle" becomes "ui:toggle".
    EXPECT_EQ(m.hotkeys[0].handler, "ui:toggle");
    EXPECT_FALSE(m.hotkeys[0].primary);

    ModuleManifest emptyCard = read(R"({"id":"a","version":"1","panel":{"card":{},"widget":null}})");
    EXPECT_TRUE(emptyCard.panel->card->defaultVisible);
    EXPECT_TRUE(emptyCard.panel->card->actions.empty());
    EXPECT_FALSE(emptyCard.panel->widget.has_value());
    // Any value but null marks the widget as present, even 0; only null or a missing key leaves it
    // unset.
    EXPECT_TRUE(read(R"({"id":"a","version":"1","panel":{"widget":0}})").panel->widget.has_value());
}

// A source may give one mode directly or a list under modes. The list takes precedence even when
// empty, so {"modes":[],"mode":"cpu"} yields no modes. A single mode without a label uses its own
// name, and a label without a mode yields nothing.
TEST(Manifest, TraySourceForms) {
    struct Case {
        const char* traySource;
        std::vector<ModuleManifest::TrayMode> modes;
    } cases[] = {
        {R"({"mode":"cpu"})", {{"cpu", "cpu"}}},
        {R"({"mode":"cpu","label":"CPU"})", {{"cpu", "CPU"}}},
        {R"({"modes":[],"mode":"cpu"})", {}},
        {R"({"label":"x"})", {}},
        {R"({})", {}},
        {R"(null)", {}},
        {R"({"modes":[{"mode":"a","label":"A"},{"mode":"b","label":"B"}]})", {{"a", "A"}, {"b", "B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traySource);
        ModuleManifest m = read(std::string(R"({"id":"a","version":"1","traySource":)") + c.traySource + "}");
        EXPECT_EQ(m.traySource.modes, c.modes);
        EXPECT_EQ(zent::decode<ModuleManifest>(zent::encode(m)), m);
    }
    ModuleManifest m = read(R"({"id":"a","version":"1","traySource":{"mode":"cpu","label":"CPU"}})");
    // Ownership goes by the mode's name and never by its label, which here differs only in case.
    EXPECT_TRUE(m.ownsTrayMode("cpu"));
    EXPECT_FALSE(m.ownsTrayMode("CPU"));
}

// These lookups match exactly and respect case. A provided service is found by its method, not its
// label.
TEST(Manifest, Questions) {
    ModuleManifest m = read(R"({"id":"note","version":"1","capabilities":["capture"],
        "services":{"provides":[{"method":"note.createFromText","label":"x"}],"uses":["cal.today"]}})");
    EXPECT_TRUE(m.hasCapability("capture"));
    EXPECT_FALSE(m.hasCapability("Capture"));
    EXPECT_TRUE(m.provides("note.createFromText"));
    EXPECT_FALSE(m.provides("x"));
    EXPECT_TRUE(m.uses("cal.today"));
    EXPECT_EQ(m.services.provides[0].label, "x");
    ModuleManifest unlabelled = read(R"({"id":"n","version":"1","services":{"provides":[{"method":"note.createFromText"}]}})");
    // Unlike a tray mode, a service without a label gets an empty one, not its method name.
    EXPECT_EQ(unlabelled.services.provides[0].label, "");
    EXPECT_TRUE(unlabelled.provides("note.createFromText"));
}

TEST(Manifest, FullManifestRoundTrips) {
    ModuleManifest m = read(R"({"id":"clipboard","version":"1.0.1","iconSvg":"<svg/>",
        "process":{"exec":"zent-mod-clipboard"},"ui":{"bundle":"ZentMod_clipboard"},
        "panel":{"card":{"actions":[{"id":"clear","onLabel":"x","showWhen":"y","onSymbol":"z"}]},"widget":{}},
        "windows":[{"name":"history","title":"历史"}],"settings":{"secretKeys":["token"]}})");
    // The JSON leaves out keepAlive, kitMin and page, so these checks cover the defaults inside
    // optional parts that are present.
    EXPECT_TRUE(m.process->keepAlive);
    EXPECT_EQ(m.ui->kitMin, "1.0");
    EXPECT_EQ(m.settings->secretKeys, std::vector<std::string>{"token"});
    EXPECT_TRUE(m.settings->page);
    JSONValue written = zent::encode(m);
    // The window gives no style, yet all ten style fields are written out; a new field in the
    // style would change this number.
    EXPECT_EQ(written.get({"windows"})->arrayValue()->at(0).get("style")->objectValue()->size(), 10u);
    EXPECT_EQ(zent::decode<ModuleManifest>(written), m);
}
