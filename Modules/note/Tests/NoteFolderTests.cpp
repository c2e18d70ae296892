// note.tree and note.search over a fixture storage folder.
#include "NoteShell.h"

#include "NoteKit/NoteTypes.h"
#include "ZentProto/RecordCodec.h"

#include <gmock/gmock.h>

namespace note::testing {
namespace {

using zent::JSONValue;

// The fixture only lays out files and never starts the backend, so a test can add files of its own
// before it calls start().
class NoteFolders : public NoteShell {
protected:
    void SetUp() override {
        // Goes first because it makes the temporary root and sets `notes`, from which the paths
        // below are built.
        NoteShell::SetUp();
        // What the tree must show, and what it must leave out.
        spit(notes / "b.md", "Beta 计划\n");
        spit(notes / "A.md", "alpha\n");
        // Three matches on the first line and a CRLF ending give the search test its count of 3
        // and a carriage return to drop.
        spit(notes / "日记/二月.md", "计划 计划 计划\r\n第二行\r\n");
        spit(notes / "日记/草稿.txt", "计划");
        spit(notes / "Images/kept.md", "计划\n");
        // Differs from "Images" by case alone, so the fixture needs a case-sensitive file system.
        // The lower-case name is left out at the top level and below "sub", while "Images" is
        // kept.
        spit(notes / "images/skipped.md", "计划\n");
        spit(notes / "sub/images/skipped.md", "计划\n");
        spit(notes / ".hidden/x.md", "计划\n");
        spit(notes / ".dot.md", "计划\n");
        spit(notes / "UPPER.MD", "计划\n");
        spit(notes / "only-text/a.txt", "计划\n");
        fs::create_directories(notes / "empty/deeper");
        // Loops and repeats must not multiply the walk.
        fs::create_directory_symlink(notes, notes / "日记/loop");
        // A second way into the diary folder: its note must still be listed once and counted once.
        fs::create_directory_symlink(notes / "日记", notes / "again");
        fs::create_symlink(notes / "missing.md", notes / "dangling.md");
    }
};

JSONValue file(const fs::path& path) {
    return params({{"name", path.filename().string()}, {"path", path.string()}, {"dir", false}});
}

// The name is the last part of the path as given, so a folder reached through a link carries the
// link's name.
JSONValue folder(const fs::path& path, std::vector<JSONValue> children) {
    return params({{"name", path.filename().string()},
                   {"path", path.string()},
                   {"dir", true},
                   {"children", JSONValue(JSONValue::Array(std::move(children)))}});
}

TEST_F(NoteFolders, TheTreeListsFoldersFirstByLowerCasedNameAndOnlyNotes) {
    start();
    JSONValue tree = call("note.tree");
    // The same folder reached twice appears once, under whichever name the walk met first.
    ASSERT_TRUE(tree.arrayValue());
    const auto& nodes = *tree.arrayValue();
    // One diary folder, "Images", "A.md" and "b.md"; folders that hold no note, such as
    // "only-text" and "empty", get no node.
    ASSERT_EQ(nodes.size(), 4u) << tree.compactString();
    const JSONValue diary = folder(notes / "日记", {file(notes / "日记/二月.md")});
    const JSONValue diaryByLink = folder(notes / "again", {file(notes / "again/二月.md")});
    // "again" sorts before "images" and "日记" after it, so the diary sits at index 0 under the
    // link's name or at index 1 under its own.
    EXPECT_TRUE(nodes[0] == diaryByLink || nodes[1] == diary) << tree.compactString();
    std::vector<JSONValue> rest;
    for (const JSONValue& node : nodes)
        if (node != diary && node != diaryByLink) rest.push_back(node);
    EXPECT_EQ(rest, (std::vector<JSONValue>{folder(notes / "Images", {file(notes / "Images/kept.md")}),
                                            file(notes / "A.md"), file(notes / "b.md")}));
    // File nodes carry no "children" key at all.
    EXPECT_EQ(rest[1].get("children"), nullptr);
}

TEST_F(NoteFolders, SearchCountsMatchesIgnoringCaseAndCutsTheSnippet) {
    spit(notes / "long.md", "前言\n" + std::string(90, 'x') + "PLAN" + "\n");
    start();
    // The spaces round the query are trimmed; otherwise "  计划 " would match nothing here.
    auto hits = zent::decode<std::vector<NoteSearchHit>>(call("note.search", params({{"query", "  计划 "}})));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].count, 3);
    EXPECT_EQ(hits[0].name, "二月.md");
    // The matching line without its carriage return.
    EXPECT_EQ(hits[0].snippet, "计划 计划 计划");
    // Equal counts by lower-cased name: "b.md" before "kept.md".
    EXPECT_EQ(hits[1], (NoteSearchHit{"b.md", (notes / "b.md").string(), 1, "Beta 计划"}));
    EXPECT_EQ(hits[2].name, "kept.md");

    auto plan = zent::decode<std::vector<NoteSearchHit>>(call("note.search", params({{"query", "plan"}})));
    ASSERT_EQ(plan.size(), 1u);
    // The match starts after 90 characters, so the snippet, cut at 80, ends before it.
    EXPECT_EQ(plan[0].snippet, std::string(80, 'x') + "…");

    // A query of white space, missing params and a number all answer an empty list, not an error.
    for (const JSONValue& blank : {params({{"query", " \n\t"}}), JSONValue(), params({{"query", 5}})}) {
        EXPECT_EQ(call("note.search", blank), JSONValue(JSONValue::Array{})) << blank.compactString();
    }
}

TEST_F(NoteFolders, SearchSkipsFilesThatAreNotUTF8) {
    // The query stands before the invalid bytes, so a reader that merely stopped at them would
    // still report this file.
    spit(notes / "bad.md", "计划 \xff\xfe");
    start();
    auto hits = zent::decode<std::vector<NoteSearchHit>>(call("note.search", params({{"query", "计划"}})));
    for (const NoteSearchHit& hit : hits) EXPECT_NE(hit.name, "bad.md");
    EXPECT_EQ(hits.size(), 3u);
}

}  // namespace
}  // namespace note::testing
