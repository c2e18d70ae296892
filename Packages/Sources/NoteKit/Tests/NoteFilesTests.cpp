/*
 * Checks the file helpers beneath the notes: atomic writing, reading that separates a missing file
 * from an unreadable one, moving without replacement, and UTF-8 validation. The file tests work in
 * the fixture's root folder and look at contents, permissions and the number of entries left
 * behind.
 */
#include "NoteKit/NoteFiles.h"
#include "NoteTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace note {
namespace {

using namespace note::testing;

mode_t modeOf(const std::string& path) {
    // The struct starts zeroed, so a failed stat gives mode 0 and the comparison fails instead of
    // reading garbage. The mask drops the file type bits and keeps the permissions.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Counts the direct entries, subfolders included, without descending into them.
std::size_t filesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST_F(StoreTest, AtomicWriteCreatesFoldersAndLeavesNoTemporaryFile) {
    std::string path = root + "/a/b/c.md";
    atomicWriteNote("hello", path);
    EXPECT_EQ(slurp(path), "hello");
    atomicWriteNote("", path);
    EXPECT_EQ(slurp(path), "");
    // Two writes have happened, and a temporary file left by either would raise the count above
    // one.
    EXPECT_EQ(filesIn(root + "/a/b"), 1u);
}

TEST_F(StoreTest, AtomicWriteKeepsTheModeOfAnExistingFile) {
    std::string path = root + "/private.md";
    spit(path, "old");
    ::chmod(path.c_str(), 0600);
    // An atomic write puts a new file in place of the old one, so the mode has to be carried over;
    // otherwise a private note could become readable to others.
    atomicWriteNote("new", path);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(slurp(path), "new");
}

TEST_F(StoreTest, AtomicWriteFailureLeavesTargetAndNoTemporary) {
    // The target is a folder: the final rename fails.
    std::filesystem::create_directories(root + "/t/x.md/inner");
    EXPECT_THROW(atomicWriteNote("data", root + "/t/x.md"), std::system_error);
    // The one entry is the folder x.md itself, so the temporary file was removed after the failed
    // rename.
    EXPECT_EQ(filesIn(root + "/t"), 1u);
    // A parent that is a file cannot be created.
    spit(root + "/file", "");
    EXPECT_THROW(atomicWriteNote("data", root + "/file/x.md"), std::system_error);
}

TEST_F(StoreTest, OnlyAMissingFileReadsAsEmpty) {
    EXPECT_EQ(readNoteText(root + "/missing.md"), "");
    EXPECT_EQ(readNoteText(root + "/missing/dir/x.md"), "");
    std::filesystem::create_directories(root + "/folder.md");
    EXPECT_EQ(readNoteText(root + "/folder.md"), std::nullopt);
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one.
    spit(root + "/bad.md", "a\xff" "b");
    EXPECT_EQ(readNoteText(root + "/bad.md"), "a\uFFFDb");
}

TEST_F(StoreTest, MoveNeverReplaces) {
    spit(root + "/a.md", "A");
    spit(root + "/b.md", "B");
    // A taken target is reported as false, not as an exception, and both files keep their
    // contents.
    EXPECT_FALSE(moveNoReplace(root + "/a.md", root + "/b.md"));
    EXPECT_EQ(slurp(root + "/a.md"), "A");
    EXPECT_EQ(slurp(root + "/b.md"), "B");
    EXPECT_TRUE(moveNoReplace(root + "/a.md", root + "/c.md"));
    EXPECT_EQ(slurp(root + "/c.md"), "A");
}

TEST(NoteFiles, UTF8Validation) {
    for (const char* good : {"", "abc", "é", "日本", "\xF0\x9F\x98\x80", "0123456789abcdefé"}) EXPECT_TRUE(isValidUTF8(good)) << good;
    // These are, in order, a byte that never occurs in UTF-8, a lead byte without its
    // continuation, an encoded surrogate, an overlong slash, a value above U+10FFFF, and a stray
    // continuation byte after eight ASCII characters.
    for (const char* bad : {"\xff", "\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xF4\x90\x80\x80", "abcdefgh\x80"}) EXPECT_FALSE(isValidUTF8(bad));
}

}  // namespace
}  // namespace note
