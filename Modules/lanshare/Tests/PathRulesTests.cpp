/*
 * Checks the two steps between a request's path and a file on disk. The first part covers the text
 * side: decoding escapes once, building links and encoding download names, with a round trip
 * showing that a link decodes to the name it came from. The second part builds a small tree with
 * hidden names and links in and out, then asks a SharedFolder to resolve paths against it. Both
 * use tables in which nullopt means the input must be refused.
 */
#include "lanshare/Core/PercentEncoding.h"
#include "lanshare/Core/SharedFolder.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace lanshare {
namespace {

TEST(PercentEncoding, DecodesOnceAndRefusesBrokenEscapesAndNul) {
    struct Case {
        std::string_view encoded;
        std::optional<std::string> decoded;
    };
    const Case cases[] = {
        {"a%20b", "a b"},
        {"%E8%B5%84%E6%96%99", "资料"},
        {"%2e%2E%2f", "../"},
        {"%252e%252e", "%2e%2e"},  // once: a literal "%2e%2e", never ".."
        {"a+b", "a+b"},
        {"资料", "资料"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
        {"a%00.txt", std::nullopt},
        {"%FF", std::string("\xFF")},  // Linux names are bytes
    };
    for (const Case& c : cases) EXPECT_EQ(percentDecode(c.encoded), c.decoded) << c.encoded;
}

TEST(PercentEncoding, LinksKeepLettersOfAnyScriptAndEscapeTheRest) {
    struct Case {
        std::string_view path;
        std::string_view link;
    };
    // Slashes at the ends and doubled ones disappear while single ones stay as separators, so
    // "/a//b c/" gives "a/b%20c".
    const Case cases[] = {
        {"", ""},
        {"a&b<c>.txt", "a%26b%3Cc%3E.txt"},
        {"项目/资料", "项目/资料"},
        {"/a//b c/", "a/b%20c"},
        {"x-y_z.~1", "x-y_z.~1"},
        {"\"q'#?%", "%22q%27%23%3F%25"},
        {"café", "café"},
        {"e\xCC\x81", "e\xCC\x81"},  // a combining mark stays
        {"٣", "٣"},                   // so does a digit of another script
        {"bad\xFFname", "bad%FFname"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encPath(c.path), c.link) << c.path;
        // What a link says must lead back to the name on disk.
        if (!c.path.empty() && c.path.find("//") == std::string_view::npos && c.path.front() != '/') {
            // Paths with a leading or doubled slash are left out because encPath drops those
            // slashes: "/a//b c/" would come back as "a/b c".
            EXPECT_EQ(percentDecode(encPath(c.path)), std::string(c.path)) << c.path;
        }
    }
}

// RFC 8187: outside the ASCII attribute characters every byte is encoded, letters of other scripts too.
TEST(PercentEncoding, DownloadNamesEncodeEveryByteBeyondTheAttributeCharacters) {
    // The two characters take six bytes in UTF-8, hence six escapes, and the space becomes %20.
    EXPECT_EQ(encodeFileName("资料 1.pdf"), "%E8%B5%84%E6%96%99%201.pdf");
    EXPECT_EQ(encodeFileName("a-b_c~d.!#$&+^`|"), "a-b_c~d.!#$&+^`|");
    EXPECT_EQ(encodeFileName("a\"b;c'd%e*"), "a%22b%3Bc%27d%25e%2A");
    // The byte FF cannot occur in UTF-8, so the whole name gives way to a plain "file".
    EXPECT_EQ(encodeFileName("bad\xFFname"), "file");
}

// GoogleTest makes a new fixture for each test, so every test starts from its own copy of this
// tree.
class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.put("share/docs/a.txt", "a");
        tree.put("share/.env", "secret=1");
        tree.put("share/.git/config", "[remote]");
        tree.link("share/env-link", ".env");
        tree.link("share/git-link", ".git");
        tree.put("secret.txt", "outside");
        tree.folder("outside-folder");
        tree.link("share/inside-link", "docs/a.txt");
        tree.link("share/out-file", tree / "secret.txt");
        tree.link("share/out-folder", tree / "outside-folder");
        tree.link("share/broken", tree / "nothing");
        // A folder whose name only starts like the shared one must not count as inside it.
        tree.folder("share-twin");
        tree.link("share/twin", tree / "share-twin");
    }
    testing::TempFolder tree;
};

TEST_F(SharedFolderTest, ResolvesInsideTheFolderOnly) {
    const SharedFolder folder(tree / "share");
    // The root is compared in canonical form, since the temporary folder may itself be reached
    // through a link; the expected paths below are built on it.
    const std::string root = folder.rootPath();
    ASSERT_EQ(root, std::filesystem::canonical(tree / "share").string());
    struct Case {
        std::string_view relative;
        std::optional<std::string> resolved;
    };
    // The last case gives its length, 10 + 1 + 17 = 28 bytes, so that the NUL and what follows are
    // part of the path; without it the view would end at "docs/a.txt".
    const Case cases[] = {
        {"", root},
        {"///", root},
        {"/docs/a.txt/", root + "/docs/a.txt"},
        {"inside-link", root + "/docs/a.txt"},
        // Hidden names stay private, asked for directly or reached through a link inside.
        {".env", std::nullopt},
        {".git/config", std::nullopt},
        {"docs/./a.txt", std::nullopt},
        {"env-link", std::nullopt},
        {"git-link/config", std::nullopt},
        {"docs/../docs/a.txt", std::nullopt},
        {"..", std::nullopt},
        {"../secret.txt", std::nullopt},
        {"docs/../../secret.txt", std::nullopt},
        {"out-file", std::nullopt},
        {"out-folder", std::nullopt},
        {"twin", std::nullopt},
        {"broken", std::nullopt},
        {"missing.txt", std::nullopt},
        {std::string_view("docs/a.txt\0/../../secret.txt", 28), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(folder.resolve(c.relative), c.resolved) << c.relative;
}

TEST_F(SharedFolderTest, AMissingFolderKeepsItsPathAndResolvesNothing) {
    const SharedFolder missing(tree / "gone");
    EXPECT_EQ(missing.rootPath(), (tree / "gone").string());
    EXPECT_FALSE(missing.resolve(""));
    // The folder "share" does exist next to the missing one, so this shows that climbing out fails
    // even when the target is there.
    EXPECT_FALSE(missing.resolve("../share"));
}

TEST_F(SharedFolderTest, SharingTheFileSystemRootStillResolvesItsChildren) {
    const SharedFolder root("/");
    EXPECT_EQ(root.resolve(""), "/");
    const std::string inside = std::filesystem::canonical(tree / "share/docs").string();
    // The absolute path has a leading slash, which resolve ignores, so it reads as a path beneath
    // "/" and comes back unchanged.
    EXPECT_EQ(root.resolve(inside), inside);
}

}  // namespace
}  // namespace lanshare
