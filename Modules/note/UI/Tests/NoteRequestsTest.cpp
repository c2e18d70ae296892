/*
 * Pins down the JSON that the note windows exchange with the backend and the shell. Outgoing
 * requests are encoded and compared with literal JSON, while the open event and the settings
 * record are decoded from literals, bad ones included. Both directions share one rule: an absent
 * optional field is left out, and a value of the wrong kind is an error.
 */
#include "NoteRequests.h"

#include "ZentProto/RecordCodec.h"

#include <gtest/gtest.h>

namespace note {
namespace {

TEST(NoteRequests, WindowNamesFollowTheId) {
    EXPECT_EQ(windowName(1), "note");
    // Id 0 shares the plain name with id 1; a suffix appears from 2 on.
    EXPECT_EQ(windowName(0), "note");
    EXPECT_EQ(windowName(2), "note-2");
    EXPECT_EQ(windowName(7), "note-7");
}

TEST(NoteRequests, AbsentOptionalFieldsAreLeftOutNeverNull) {
    struct Case {
        std::string json, expected;
    };
    NoteUIState ui{"note-3", true, std::nullopt, std::nullopt};
    NoteUIState sized{"note", false, 1200, 900};
    // An empty string is a value and is written, as the empty path shows; only nullopt makes a key
    // disappear.
    const Case cases[] = {
        {zent::encodeJSON(NoteWin{windowName(1)}), R"({"win":"note"})"},
        {zent::encodeJSON(NoteWin{windowName(7)}), R"({"win":"note-7"})"},
        {zent::encodeJSON(NoteQuery{std::nullopt, "abc"}), R"({"query":"abc"})"},
        {zent::encodeJSON(ui), R"({"collapsed":true,"win":"note-3"})"},
        {zent::encodeJSON(sized), R"({"collapsed":false,"expandedH":900,"expandedW":1200,"win":"note"})"},
        {zent::encodeJSON(NoteWrite{"note", std::string(), "x", std::nullopt}), R"({"markdown":"x","path":"","win":"note"})"},
        {zent::encodeJSON(NoteWrite{"note", std::string("/n/a.md"), "x", std::string("0123")}),
         R"({"markdown":"x","path":"/n/a.md","revision":"0123","win":"note"})"},
        {zent::encodeJSON(NoteImage{"note", "data:image/png;base64,AA==", std::nullopt}),
         R"({"dataUrl":"data:image/png;base64,AA==","win":"note"})"},
        {zent::encodeJSON(NoteRenameFile{std::nullopt, "/n/a.md", "b"}), R"({"name":"b","path":"/n/a.md"})"},
        {zent::encodeJSON(NoteFrameReport{"note", -200, 994, 1120, 840}), R"({"h":840,"w":1120,"win":"note","x":-200,"y":994})"},
    };
    for (const Case& c : cases) {
        // Both sides are parsed before comparing, so key order does not matter.
        EXPECT_EQ(zent::JSONValue::parse(c.json), zent::JSONValue::parse(c.expected)) << c.json;
    }
}

TEST(NoteRequests, OpenEventNeedsAnIntegerIdAndAPath) {
    // An unknown field such as "extra" is ignored, so the sender may add fields.
    auto event = zent::decodeJSON<NoteOpenEvent>(R"({"id":1,"path":"/n/2024-05-01.md","extra":true})");
    EXPECT_EQ(event.id, 1);
    EXPECT_EQ(event.path, "/n/2024-05-01.md");
    for (const char* bad : {R"({"id":1})", R"({"id":"1","path":"/p"})", R"({"id":1,"path":null})", "null"})
        EXPECT_ANY_THROW(zent::decodeJSON<NoteOpenEvent>(bad)) << bad;
}

TEST(NoteRequests, SettingsRecordTakesDefaultsAndRejectsWrongKinds) {
    NoteCfg none = zent::decodeJSON<NoteCfg>("{}");
    EXPECT_TRUE(none.pinned());
    EXPECT_EQ(none.folder(), "");
    // The folder comes back exactly as stored, blanks included.
    NoteCfg set = zent::decodeJSON<NoteCfg>(R"({"alwaysOnTop":false,"saveDir":"  ","other":1})");
    EXPECT_FALSE(set.pinned());
    EXPECT_EQ(set.folder(), "  ");
    EXPECT_ANY_THROW(zent::decodeJSON<NoteCfg>(R"({"alwaysOnTop":"yes"})"));
    // As a patch, the record writes only what was set: the empty folder appears, the untouched pin
    // does not.
    NoteCfg patch;
    patch.saveDir = std::string();
    EXPECT_EQ(zent::encodeJSON(patch), R"({"saveDir":""})");
}

}  // namespace
}  // namespace note
