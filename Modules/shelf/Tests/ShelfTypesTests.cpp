// The shelf records: every key required, the item's equality and hash covering all fields.
#include "shelf/Shared/ShelfTypes.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace shelf {
namespace {

TEST(ShelfTypes, EveryItemKeyIsRequiredAndStrictlyTyped) {
    const std::string whole = R"({"id":"1_1","name":"a","path":"/a","size":3,"ext":"","isDir":false,"added":5})";
    EXPECT_EQ(zent::decodeJSON<ShelfItem>(whole), (ShelfItem{.id = "1_1", .name = "a", .path = "/a", .size = 3, .ext = "", .isDir = false, .added = 5}));
    // Erases one key at a time from a fresh parse, so each failure can come only from the key
    // named in the message.
    for (const char* key : {"id", "name", "path", "size", "ext", "isDir", "added"}) {
        zent::JSONValue json = zent::JSONValue::parse(whole);
        json.objectValue()->erase(key);
        EXPECT_THROW(zent::decode<ShelfItem>(json), zent::DecodeError) << key;
    }
    // A number is not taken for a boolean: 0 is refused and does not become false.
    EXPECT_THROW(zent::decodeJSON<ShelfItem>(R"({"id":"1_1","name":"a","path":"/a","size":3,"ext":"","isDir":0,"added":5})"),
                 zent::DecodeError);
}

TEST(ShelfTypes, ParamRecords) {
    // An empty list is a valid value; a missing key is not.
    EXPECT_TRUE(zent::decodeJSON<ShelfPaths>(R"({"paths":[]})").paths.empty());
    EXPECT_THROW(zent::decodeJSON<ShelfPaths>("{}"), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<ShelfID>(R"({"id":1})"), zent::DecodeError);
    // Decoding does not check the mode against known ones; the text arrives as sent, and its
    // meaning is left to the receiver.
    EXPECT_EQ(zent::decodeJSON<ShelfClear>(R"({"mode":"Delete"})").mode, "Delete");
}

TEST(ShelfTypes, ItemsDifferingInAnyFieldAreDistinct) {
    const ShelfItem base{.id = "1_1", .name = "a", .path = "/a", .size = 3, .ext = "", .isDir = false, .added = 5};
    // Seven copies, each changed in exactly one field, so a field left out of the comparison or
    // the hash fails its own round.
    std::vector<ShelfItem> variants(7, base);
    variants[0].id = "1_2";
    variants[1].name = "b";
    variants[2].path = "/b";
    variants[3].size = 4;
    variants[4].ext = "x";
    variants[5].isDir = true;
    variants[6].added = 6;
    std::unordered_set<ShelfItem> set{base};
    for (const ShelfItem& v : variants) {
        EXPECT_NE(v, base);
        EXPECT_NE(std::hash<ShelfItem>{}(v), std::hash<ShelfItem>{}(base));
        set.insert(v);
    }
    // The base and its seven variants: none was taken for a duplicate.
    EXPECT_EQ(set.size(), 8u);
}

}  // namespace
}  // namespace shelf
