/*
 * Checks the functions between names and paths: cleaning a title, resolving a name map entry,
 * deciding whether a path is a note inside the folder, and finding a free name. The first two work
 * on text alone and use a made-up root; the others need the store fixture's real folder, because
 * links and names already taken decide their answers.
 */
#include "NoteKit/NotePaths.h"
#include "NoteTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace note {
namespace {

using namespace note::testing;

TEST(NotePaths, SanitizeName) {
    // A run of spaces shrinks to one, but a tab or a CR LF pair becomes a dash. Only the
    // lower-case ending is stripped, so "x.MD" gets a second one. The fallback is cleaned too:
    // "fb.md.md" comes back as "fb.md".
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"  My: plan?.md.md ", "My- plan-.md"},
             {"...plan", "plan.md"},
             {"a   b", "a b.md"},
             {"a\tb", "a-b.md"},
             {"x.MD", "x.MD.md"},
             {"a\r\nb", "a-b.md"},
             {"日记 \u3000 周一", "日记 周一.md"},
             {"", "fb.md"}, {"   ", "fb.md"}, {".md", "fb.md"}, {". .", "fb.md"}})
        EXPECT_EQ(sanitizeName(in, "fb.md.md"), out) << in;
}

TEST(NotePaths, ResolveMapped) {
    EXPECT_EQ(resolveMapped("a//b.md", "/r"), "/r/a/b.md");
    EXPECT_EQ(resolveMapped("./a.md", "/r"), "/r/./a.md");
    // A ".." is refused even in "a/../b.md", which would end inside the root, and "//" has no part
    // left once the empty ones are dropped.
    for (const char* bad : {"../x.md", "/abs.md", "", "a/../b.md", "//"}) EXPECT_EQ(resolveMapped(bad, "/r"), std::nullopt) << bad;
}

TEST_F(StoreTest, RelativeChecksRootAndExtension) {
    std::filesystem::create_directories(notes);
    EXPECT_EQ(relative(notes + "/NOTE.MD", notes), "NOTE.MD");
    EXPECT_EQ(relative(notes + "/a/b.md", notes), "a/b.md");
    EXPECT_EQ(relative(notes, notes), std::nullopt);
    // This path begins with the same characters as the folder but is its sibling, so a bare prefix
    // comparison would wrongly accept it.
    EXPECT_EQ(relative(notes + ".md", notes), std::nullopt);
    EXPECT_EQ(relative(root + "/other.md", notes), std::nullopt);
    EXPECT_EQ(relative(notes + "/a.txt", notes), std::nullopt);
}

TEST_F(StoreTest, UniqueNameSkipsTakenNames) {
    spit(notes + "/plan.md", "");
    spit(notes + "/plan-2.md", "");
    EXPECT_EQ(uniqueName(notes, "plan", std::nullopt), "plan-3.md");
    // The last argument names a file whose own name counts as free, so a note can keep its name
    // without gaining a number.
    EXPECT_EQ(uniqueName(notes, "plan", notes + "/plan.md"), "plan.md");
    EXPECT_EQ(uniqueName(notes, "free", std::nullopt), "free.md");
}

// A link inside the notes folder must not let a new note (and its new folders) land outside.
TEST_F(StoreTest, NewPathsThroughALinkLeavingTheFolderAreRefused) {
    std::filesystem::create_directories(notes);
    std::filesystem::create_directories(root + "/outside");
    ASSERT_EQ(::symlink((root + "/outside").c_str(), (notes + "/link").c_str()), 0);
    // The folders below the link do not exist yet, so the answer has to come from the part of the
    // path that does, with its link resolved.
    EXPECT_EQ(relativeMaybeNew(notes + "/link/new/deeper/x.md", notes), std::nullopt);
    EXPECT_EQ(relativeMaybeNew(notes + "/link/x.md", notes), std::nullopt);
    EXPECT_EQ(relativeMaybeNew(notes + "/new/deeper/x.md", notes), "new/deeper/x.md");
    EXPECT_FALSE(store->write(notes + "/link/new/x.md", "escaped"));
    EXPECT_FALSE(std::filesystem::exists(root + "/outside/new"));
}

}  // namespace
}  // namespace note
