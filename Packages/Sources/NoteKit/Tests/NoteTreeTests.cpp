/*
 * Checks the tree listing and the search, which share their rules on what counts as a note, then
 * the text helpers beneath them. The first tests build folders on disk and compare the order,
 * depth and hits the store returns. The last ones need no disk: they check case-blind ordering and
 * counting, then feed a search scan in pieces and hold it against the count over the whole text.
 */
#include "NoteTestSupport.h"

#include "NoteKit/NoteSearchScan.h"
#include "NoteKit/NoteText.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace note {
namespace {

using namespace note::testing;

// Folders get a trailing slash, so one list shows both the order and the kind of each node.
std::vector<std::string> names(const std::vector<NoteTreeNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n.name + (n.dir ? "/" : ""));
    return out;
}

TEST_F(StoreTest, TreeListsNotesOnly) {
    spit(notes + "/b.md", "");
    spit(notes + "/A.md", "");
    spit(notes + "/c.MD", "");
    spit(notes + "/x.txt", "");
    spit(notes + "/.hidden.md", "");
    spit(notes + "/.dot/in.md", "");
    spit(notes + "/images/pic.md", "");
    spit(notes + "/sub/images/deep.md", "");
    spit(notes + "/sub/日记.md", "");
    spit(notes + "/Images/n.md", "");
    spit(notes + "/onlytxt/a.txt", "");
    std::filesystem::create_directories(notes + "/empty/emptier");
    auto tree = store->tree();
    // Folders come before notes, each group ordered without regard to case. Missing on purpose are
    // dot names, the lower-case "images" folder at either depth, the upper-case ".MD" ending, and
    // folders that hold no note.
    EXPECT_EQ(names(tree), (std::vector<std::string>{"Images/", "sub/", "A.md", "b.md"}));
    EXPECT_EQ(names(tree[1].children), (std::vector<std::string>{"日记.md"}));
    EXPECT_EQ(tree[1].path, notes + "/sub");
}

TEST_F(StoreTest, TreeStopsBelowDepthFifteen) {
    std::string folder = notes;
    // Each of the 16 nested folders has its own note, so the number of search hits shows how deep
    // the walk went: d1 to d15 are read, d16 is not.
    for (int depth = 1; depth <= 16; ++depth) {
        folder += "/d" + std::to_string(depth);
        spit(folder + "/n.md", "x");
    }
    auto nodes = store->tree();
    int levels = 0;
    // Folders sort before notes, so the first node is the nested folder as long as there is one.
    while (!nodes.empty() && nodes.front().dir) {
        ++levels;
        auto next = nodes.front().children;  // copied first: assigning from inside itself frees the source
        nodes = std::move(next);
    }
    EXPECT_EQ(levels, 15);
    EXPECT_EQ(store->search("x").size(), 15u);
}

// A link back to an enclosing folder once made every level of the walk list the whole
// folder again; visited folders are now remembered.
TEST_F(StoreTest, LinkLoopsAreWalkedOnce) {
    spit(notes + "/top.md", "needle");
    spit(notes + "/a/n.md", "needle");
    // One link leads to the root and one to the folder it sits in. Both targets are already
    // visited, so neither link shows up as a node and each note is found once.
    ASSERT_EQ(::symlink(notes.c_str(), (notes + "/a/loop").c_str()), 0);
    ASSERT_EQ(::symlink((notes + "/a").c_str(), (notes + "/a/self").c_str()), 0);
    auto tree = store->tree();
    EXPECT_EQ(names(tree), (std::vector<std::string>{"a/", "top.md"}));
    EXPECT_EQ(names(tree[0].children), (std::vector<std::string>{"n.md"}));
    EXPECT_EQ(store->search("needle").size(), 2u);
}

TEST_F(StoreTest, SearchCountsRanksAndCuts) {
    // Hits rank by count: one.md has 3, B.md 2 and a.md 1. The file with the invalid byte \xff is
    // left out although it contains the word, and so are the hidden one and the one ending in
    // ".MD".
    spit(notes + "/one.md", "Apple apple APPLE");
    spit(notes + "/two.md", "aaaa");
    spit(notes + "/B.md", "apple\r\nsecond apple line");
    spit(notes + "/a.md", "x apple");
    spit(notes + "/bad.md", "apple \xff");
    spit(notes + "/.hidden.md", "apple");
    spit(notes + "/upper.MD", "apple");
    auto hits = store->search("  APPLE\n");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], (NoteSearchHit{"one.md", notes + "/one.md", 3, "Apple apple APPLE"}));
    EXPECT_EQ(hits[1].name, "B.md");
    EXPECT_EQ(hits[1].snippet, "apple");
    EXPECT_EQ(hits[2].name, "a.md");
    // Matches do not overlap, so "aaaa" holds "aa" twice and not three times.
    EXPECT_EQ(store->search("aa")[0].count, 2);
    EXPECT_TRUE(store->search(" \t\n").empty());
}

TEST_F(StoreTest, SearchSnippetsAndTheFiftyHitCut) {
    std::string longLine = "  " + std::string(30, 'x') + "needle" + std::string(30, 'y') + "日本語日本語日本語日本語日本語 tail ";
    spit(notes + "/long.md", "first\n" + longLine + "\n");
    auto hit = store->search("NEEDLE").front();
    // The snippet is the matching line, trimmed and cut to 80 characters, not bytes: 30 + 6 + 30 =
    // 66, plus 14 Japanese characters, then the ellipsis.
    EXPECT_EQ(hit.snippet, std::string(30, 'x') + "needle" + std::string(30, 'y') + "日本語日本語日本語日本語日本" + "…");
    std::filesystem::remove(notes + "/long.md");
    // Odd numbers hold two matches, so n101 to n159 fill the first 30 places by name and n100
    // leads the single matches at index 30. The cut at 50 drops the last ten of those.
    for (int i = 0; i < 60; ++i) spit(notes + "/n" + std::to_string(100 + i) + ".md", i % 2 ? "k k" : "k");
    auto hits = store->search("k");
    ASSERT_EQ(hits.size(), 50u);
    EXPECT_EQ(hits[0].count, 2);
    EXPECT_EQ(hits[0].name, "n101.md");
    EXPECT_EQ(hits[29].count, 2);
    EXPECT_EQ(hits[30].name, "n100.md");
}

TEST(NoteOrdering, LowerLessAndCounting) {
    EXPECT_TRUE(lowerLess("a", "B"));
    EXPECT_FALSE(lowerLess("B", "a"));
    EXPECT_TRUE(lowerLess("ab", "abc"));
    // The two differ only in case and count as equal, so neither may come before the other.
    EXPECT_FALSE(lowerLess("Ab", "aB"));
    EXPECT_EQ(countOccurrences("aa", "aaaa"), 2);
    EXPECT_EQ(countOccurrences("aa", "aaa"), 1);
    EXPECT_EQ(countOccurrences("x", ""), 0);
}

// A note read piece by piece counts and cuts exactly as the whole text does, wherever the
// pieces break: inside a character, inside the needle, between CR and LF.
TEST(NoteSearchScan, PiecesOfAnySizeGiveTheWholeTextsAnswer) {
    // When utf8 is false the scan must reject the text, and the expected count and snippet are
    // then not compared.
    struct Case {
        std::string text, needle;
        std::int64_t count;
        std::string snippet;
        bool utf8;
    };
    // In "aaaa\naaa" the needle "aa" counts 2 + 1 = 3. The needle "a\nb" spans a line break: it is
    // counted, but no single line contains it, so the snippet stays empty.
    const Case cases[] = {
        {"Apple\r\nthe APPLE pie\napple", "apple", 3, "Apple", true},
        {"no match here\nnor here", "apple", 0, "", true},
        {"first\n  Éclair éclair  \n", "éclair", 2, "Éclair éclair", true},
        {"aaaa\naaa", "aa", 3, "aaaa", true},
        {"end a\nb start", "a\nb", 1, "", true},
        {"ok line\nbad \xff byte", "line", 1, "ok line", false},
    };
    for (const Case& c : cases) {
        // Single bytes split every two-byte É and every CR LF pair; the last size hands over the
        // whole text at once.
        for (std::size_t size : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), c.text.size()}) {
            SCOPED_TRACE(c.text + " in pieces of " + std::to_string(size));
            NoteSearchScan scan(c.needle);
            bool text = true;
            // Feeding stops at the first rejected piece, and finish is called only when every
            // piece was accepted.
            for (std::size_t at = 0; at < c.text.size() && text; at += size) text = scan.feed(std::string_view(c.text).substr(at, size));
            text = text && scan.finish();
            EXPECT_EQ(text, c.utf8);
            if (!c.utf8) continue;
            EXPECT_EQ(scan.count(), c.count);
            EXPECT_EQ(scan.count(), countOccurrences(c.needle, lowerCased(c.text)));
            EXPECT_EQ(scan.snippet(), c.snippet);
        }
    }
}

}  // namespace
}  // namespace note
