/*
 * Checks how the clipboard's message types are read from JSON and written back, with no backend
 * running. JSON text goes through decodeJSON, and filled structs go through encode, with the
 * results compared field by field. The cases settle which fields may be missing, which refuse a
 * missing or wrongly typed value, and how an absent optional is written. The last case also holds
 * equality and std::hash to the same view of an entry.
 */
#include "clipboard/Shared/ClipTypes.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace clipboard;
using zent::JSONValue;

namespace {

TEST(ClipTypes, ListParamsAreAllOptional) {
    for (const char* text : {"{}", R"({"query":null,"limit":null,"offset":null})", R"({"search":"x"})"}) {
        auto params = zent::decodeJSON<ClipListParams>(text);
        // This tests presence, not value: an optional holding 0 or an empty string would fail here
        // too.
        EXPECT_FALSE(params.query || params.limit || params.offset) << text;
    }
    auto params = zent::decodeJSON<ClipListParams>(R"({"query":"/pic","limit":5,"offset":2})");
    EXPECT_EQ(params.query, "/pic");
    EXPECT_EQ(params.limit, 5);
    EXPECT_EQ(params.offset, 2);
}

TEST(ClipTypes, RequiredFieldsRefuseMissingOrWrongKinds) {
    EXPECT_THROW(zent::decodeJSON<ClipID>(R"({"id":"3"})"), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<ClipID>("{}"), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<ClipPin>(R"({"id":3})"), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<ClipPurge>(R"({"scope":7})"), zent::DecodeError);
    EXPECT_EQ(zent::decodeJSON<ClipPin>(R"({"id":3,"pinned":true})").pinned, true);
}

TEST(ClipTypes, AbsentOptionalsAreLeftOut) {
    ClipEntry entry{4, "text", {}, {}, "hi", {}, {}, false, 17};
    JSONValue text = zent::encode(entry);
    const JSONValue::Object& object = *text.objectValue();
    std::vector<std::string> keys;
    for (const auto& [key, value] : object) keys.push_back(key);
    // The vectors are compared in order, so this also fixes the key order: pinned comes before
    // preview, although the initializer above gives them the other way round.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "pinned", "preview", "ts"}));

    ClipDetail image{5, "image", {}, "/i/clip_1.png", {}, {}, 1, 0};
    JSONValue written = zent::encode(image);
    EXPECT_EQ(written.get("text"), nullptr);
    EXPECT_EQ(written.get("ocrText"), nullptr);
    // Zero is a value, so chars is written while the absent text and ocrText leave no key at all.
    EXPECT_EQ(written.get("chars")->intValue(), 0);
}

TEST(ClipTypes, EntriesReadBackEqualIgnoringUnknownKeysAndOrder) {
    ClipEntry a = zent::decodeJSON<ClipEntry>(
        R"({"id":1,"kind":"image","path":"/p","thumbPath":"/t","preview":"p","source":"s","iconPath":"/i","pinned":true,"ts":9,"search":"x"})");
    ClipEntry b = zent::decodeJSON<ClipEntry>(
        R"({"ts":9,"pinned":true,"iconPath":"/i","source":"s","preview":"p","thumbPath":"/t","path":"/p","kind":"image","id":1})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ClipEntry>{}(a), std::hash<ClipEntry>{}(b));
    EXPECT_EQ(zent::decode<ClipEntry>(zent::encode(a)), a);
    ClipEntry later = a;
    later.ts = 10;
    EXPECT_NE(a, later);
    // Unequal entries may share a hash in general; for this pair a difference shows that ts takes
    // part in it.
    EXPECT_NE(std::hash<ClipEntry>{}(a), std::hash<ClipEntry>{}(later));
    // An absent optional is not the same as an empty one.
    ClipEntry noSource = a, emptySource = a;
    noSource.source.reset();
    emptySource.source = "";
    EXPECT_NE(noSource, emptySource);
    EXPECT_NE(std::hash<ClipEntry>{}(noSource), std::hash<ClipEntry>{}(emptySource));
}

}  // namespace
