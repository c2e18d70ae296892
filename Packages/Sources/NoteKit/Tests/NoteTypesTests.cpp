/*
 * Checks how note records and the name map turn into JSON and back. Two conventions meet here:
 * records passed through zent::encode leave absent values out, while the frame text writes them as
 * null. Damaged input is answered differently too: the record decoder throws, the frame decoder
 * gives nothing, and the name map decoder gives an empty map.
 */
#include "NoteKit/NoteJSON.h"
#include "NoteKit/NoteTypes.h"
#include "ZentProto/RecordCodec.h"

#include <gtest/gtest.h>

namespace note {
namespace {

TEST(NoteRecords, DocLeavesOutAbsentSizesAndRoundTrips) {
    NoteDoc doc{3, "未命名.md", "# a", "/n/未命名.md", false, std::nullopt, std::nullopt, std::nullopt};
    zent::JSONValue json = zent::encode(doc);
    EXPECT_EQ(json.get("expandedW"), nullptr);
    EXPECT_EQ(json.get("expandedH"), nullptr);
    EXPECT_EQ(zent::decode<NoteDoc>(json), doc);
    doc.expandedW = 500;
    EXPECT_EQ(zent::decode<NoteDoc>(zent::encode(doc)), doc);
    // Absent sizes are accepted above, but these four fields alone do not make a document.
    EXPECT_THROW(zent::decodeJSON<NoteDoc>(R"({"id":1,"title":"t","markdown":"","path":"/p"})"), zent::DecodeError);
}

TEST(NoteRecords, TreeNodeChildrenOnlyWhenPresent) {
    NoteTreeNode file{"a.md", "/n/a.md", false, {}};
    EXPECT_EQ(zent::encode(file).get("children"), nullptr);
    NoteTreeNode folder{"d", "/n/d", true, {file}};
    EXPECT_NE(zent::encode(folder).get("children"), nullptr);
    EXPECT_EQ(zent::decode<NoteTreeNode>(zent::encode(folder)), folder);
    auto bare = zent::decodeJSON<NoteTreeNode>(R"({"name":"x.md","path":"/x.md"})");
    EXPECT_FALSE(bare.dir);
    EXPECT_TRUE(bare.children.empty());
    EXPECT_FALSE(bare.tooLarge);
    // Only a note too large to open says so.
    EXPECT_EQ(zent::encode(file).get("tooLarge"), nullptr);
    NoteTreeNode large{"big.md", "/n/big.md", false, {}, true};
    EXPECT_EQ(zent::encode(large).get("tooLarge")->boolValue(), std::optional<bool>(true));
    EXPECT_EQ(zent::decode<NoteTreeNode>(zent::encode(large)), large);
    // The flag takes part in equality; the two nodes differ in nothing else.
    EXPECT_NE(large, (NoteTreeNode{"big.md", "/n/big.md", false, {}}));
}

TEST(NoteRecords, EqualityIsCanonicalAndIdentityIsThePath) {
    // One name has é as a single code point, the other as e plus a combining accent. They compare
    // equal although their bytes differ. Changing the count then breaks equality but not identity,
    // as the path is the same.
    NoteSearchHit a{"caf\u00e9.md", "/n/a.md", 2, "x"};
    NoteSearchHit b{"cafe\u0301.md", "/n/a.md", 2, "x"};
    EXPECT_EQ(a, b);
    b.count = 3;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

TEST(NoteRecords, FrameFileText) {
    EXPECT_EQ((NoteFrame{60, 60, 560, 420, false, {}, {}}).serdeJSON(),
              R"({"x":60,"y":60,"w":560,"h":420,"collapsed":false,"expandedW":null,"expandedH":null})");
    EXPECT_EQ((NoteFrame{60, 60, 560, 420, false, {}, {}}).serdeJSON().size(), 83u);
    NoteFrame f{-5, 0, 300, 200, false, 300, std::nullopt};
    EXPECT_EQ(f.serdeJSON(), R"({"x":-5,"y":0,"w":300,"h":200,"collapsed":false,"expandedW":300,"expandedH":null})");
    EXPECT_EQ(decodeFrame(f.serdeJSON()), f);
    // A missing or null "collapsed" reads as false, but a missing height makes the whole frame
    // unreadable.
    EXPECT_EQ(decodeFrame(R"({"x":1,"y":2,"w":3,"h":4})")->collapsed, false);
    EXPECT_EQ(decodeFrame(R"({"x":1,"y":2,"w":3,"h":4,"collapsed":null})")->collapsed, false);
    EXPECT_EQ(decodeFrame(R"({"x":1,"y":2,"w":3})"), std::nullopt);
    EXPECT_EQ(decodeFrame("not json"), std::nullopt);
}

TEST(NoteNameMap, TextForm) {
    EXPECT_EQ(serdePretty({}), "{}");
    EXPECT_EQ(serdePretty({{"2026-03-01:1", "a.md"}}), "{\n  \"2026-03-01:1\": \"a.md\"\n}");
    // Keys come out sorted whatever order they were given in, so equal maps give equal text.
    EXPECT_EQ(serdePretty({{"b", "2"}, {"a", "1"}}), "{\n  \"a\": \"1\",\n  \"b\": \"2\"\n}");
    EXPECT_EQ(jsonString("\x01/é\"\\\n\t"), "\"\\u0001/é\\\"\\\\\\n\\t\"");
    // One value that is not a string discards the whole map, the good entry "a" included.
    EXPECT_EQ(decodeNameMap(R"({"a":"x.md","b":1})"), NameMap{});
    EXPECT_EQ(decodeNameMap("{oops"), NameMap{});
    EXPECT_EQ(decodeNameMap(serdePretty({{"k", "日记/a.md"}})), (NameMap{{"k", "日记/a.md"}}));
}

}  // namespace
}  // namespace note
