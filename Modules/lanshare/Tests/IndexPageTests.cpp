/*
 * Checks the HTML that indexPage() builds for one folder of a share, along with the two helpers
 * behind it, sizeText() and listingSortKey(). The page tests fill a TempFolder, wrap its path in a
 * SharedFolder and ask for a page by its path inside the share. rows() and pathLine() then cut the
 * page into pieces that can be compared exactly, so a change to the markup has to be matched here.
 * A path that leads to no folder inside the share yields the top page rather than an error.
 */
#include "lanshare/Core/IndexPage.h"

#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

namespace lanshare {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The rows of a page, each as "<li...</li>", in order.
std::vector<std::string> rows(const std::string& page) {
    std::vector<std::string> found;
    // The class after "<li" keeps "<link" from matching, and the lazy ".*?" ends a row at its own
    // "</li>". The dot matches no newline, so a row split over two lines would be missed.
    const std::regex row("<li[ >].*?</li>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

// Returns the path paragraph with its tags, or an empty string for a page without one, as at the
// top of the share. The 4 is the length of "</p>": with the paragraph at 10 and its end tag at 30,
// 24 characters are cut.
std::string pathLine(const std::string& page) {
    const std::size_t start = page.find("<p class=path>");
    if (start == std::string::npos) return {};
    return page.substr(start, page.find("</p>", start) + 4 - start);
}

TEST(IndexPage, AFolderWithOnlyHiddenFilesShowsTheEmptyRow) {
    testing::TempFolder share;
    share.put(".DS_Store", "x");
    const std::string page = indexPage(SharedFolder(share.path()), "");
    EXPECT_EQ(rows(page), std::vector<std::string>{"<li class=empty>此文件夹为空</li>"});
    EXPECT_EQ(pathLine(page), "");
    EXPECT_TRUE(page.starts_with("<!doctype html><html lang=zh><head><meta charset=utf-8>"));
    EXPECT_TRUE(page.ends_with("</ul></body></html>"));
}

TEST(IndexPage, NestedChineseFoldersLinkDownAndBackUp) {
    testing::TempFolder share;
    share.folder("项目/资料");
    // 1536 bytes are 1.5 KB, which the row below shows rounded up to "2 KB".
    share.put("项目/计划.txt", std::string(1536, 'x'));

    const std::string top = indexPage(SharedFolder(share.path()), "项目");
    EXPECT_EQ(pathLine(top), "<p class=path>/项目</p>");
    EXPECT_EQ(rows(top), (std::vector<std::string>{
                             "<li class=dir><a href=\"/?p=\"><span class=ic>↩</span>上级目录</a></li>",
                             "<li class=dir><a href=\"/?p=项目/资料\"><span class=ic>📁</span>资料</a></li>",
                             "<li class=p><a href=\"/dl/项目/计划.txt\" download><span class=ic>📄</span>计划.txt</a><span "
                             "class=sz>2 KB</span></li>",
                         }));

    // An empty sub-folder has its way back and no empty row.
    const std::string inner = indexPage(SharedFolder(share.path()), "/项目/资料/");
    // The slashes around the requested path are gone: "/项目/资料/" and "项目/资料" name the same folder.
    EXPECT_EQ(pathLine(inner), "<p class=path>/项目/资料</p>");
    EXPECT_EQ(rows(inner), std::vector<std::string>{"<li class=dir><a href=\"/?p=项目\"><span class=ic>↩</span>上级目录</a></li>"});
}

TEST(IndexPage, PathsThatDoNotNameAFolderInsideShowTheSharedFolder) {
    testing::TempFolder tree;
    tree.put("share/a.txt", "a");
    tree.folder("share/sub");
    tree.folder("elsewhere/private");
    tree.link("share/escape", tree / "elsewhere");
    const SharedFolder folder(tree / "share");
    const std::string rootPage = indexPage(folder, "");
    // These climb out of the share, name a file, follow a link that leads outside, or name
    // nothing. Comparing whole pages shows that the answer gives no hint of which case it was.
    for (const char* p : {"sub/../../elsewhere", "a.txt", "escape", "escape/private", "missing", "../share/../elsewhere"})
        EXPECT_EQ(indexPage(folder, p), rootPage) << p;
    // A link that leaves is not listed: nothing could be reached through it.
    EXPECT_THAT(rootPage, Not(HasSubstr("escape")));
}

TEST(IndexPage, LinksInsideTheTreeShowWhereTheyReallyAre) {
    testing::TempFolder share;
    share.put("docs/deep/f.txt", "f");
    share.link("shortcut", "docs/deep");
    share.put("big.bin", std::string(2048, 'b'));
    share.link("alias.bin", "big.bin");
    const std::string page = indexPage(SharedFolder(share.path()), "shortcut");
    // The path line and the download links use the resolved folder, so "shortcut" appears in
    // neither.
    EXPECT_EQ(pathLine(page), "<p class=path>/docs/deep</p>");
    EXPECT_THAT(page, HasSubstr("href=\"/dl/docs/deep/f.txt\""));
    // A link to a file shows the link's own size, not the target's.
    const std::string top = indexPage(SharedFolder(share.path()), "");
    // A symbolic link's own size is the length of its target path, a few bytes here, hence 0 KB
    // beside the 2048 bytes of big.bin.
    EXPECT_THAT(top, HasSubstr("alias.bin</a><span class=sz>0 KB</span>"));
    EXPECT_THAT(top, HasSubstr("big.bin</a><span class=sz>2 KB</span>"));
}

TEST(IndexPage, EscapesNamesSortsWithoutCaseAndLeavesOutHiddenAndBrokenEntries) {
    testing::TempFolder share;
    for (const char* name : {"cherry", "Banana", "apple", "10", "_x", "a&b<c>.txt", "Émile", "\"q\".txt"}) share.put(name, "");
    share.folder("Zeta");
    share.folder("alpha");
    share.put(".env", "hidden");
    share.link("broken", share / "nowhere");
    share.link("env-link", ".env");
    // Asserted because, without the FIFO, the check that no "pipe" is listed would pass without
    // proving anything.
    ASSERT_EQ(::mkfifo((share / "pipe").c_str(), 0600), 0);
    // U+202E turns the text after it right to left, so a browser would show this name as if it
    // ended in "pdf". The page has to spell the character out as visible text.
    share.put("invoice\u202Efdp.exe", "");
    const std::string page = indexPage(SharedFolder(share.path()), "");

    std::vector<std::string> names;
    // Captures the name between the icon and "</a>". It relies on "<" being escaped in names,
    // since a raw one would end the capture early and drop the row from the list.
    const std::regex shown("<span class=ic>[^<]*</span>([^<]*)</a>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), shown); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    // Folders come first, then files by the code points of their folded names: the quote (0x22),
    // "1" (0x31), "_" (0x5F), then small letters. "Émile" is last because é is U+00E9, beyond "z".
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Zeta", "&quot;q&quot;.txt", "10", "_x", "a&amp;b&lt;c&gt;.txt",
                                               "apple", "Banana", "cherry", "invoice\\u202Efdp.exe", "Émile"}));
    // In the link the name is percent-encoded, while the visible text uses HTML entities; the two
    // escapes are not interchangeable.
    EXPECT_THAT(page, HasSubstr("href=\"/dl/a%26b%3Cc%3E.txt\""));
    EXPECT_THAT(page, HasSubstr("href=\"/dl/%22q%22.txt\""));
    EXPECT_THAT(page, Not(HasSubstr(".env")));
    EXPECT_THAT(page, Not(HasSubstr("broken")));
    // The link's own name is not hidden, but its target .env is, and that is enough to leave it
    // out.
    EXPECT_THAT(page, Not(HasSubstr("env-link")));
    EXPECT_THAT(page, Not(HasSubstr("pipe"))) << "a FIFO is no file to download";
}

TEST(IndexPage, AMissingSharedFolderShowsTheEmptyPage) {
    testing::TempFolder tree;
    const std::string page = indexPage(SharedFolder(tree / "gone"), "x");
    EXPECT_EQ(rows(page), std::vector<std::string>{"<li class=empty>此文件夹为空</li>"});
}

TEST(IndexPage, SizesAreKilobytesUpToAMebibyte) {
    // Kilobytes are rounded to whole numbers: 511 bytes give 0, 513 give 1, and 1048575 still give
    // "1024 KB". From 1048576 on the unit is MB with one decimal, and it stays MB for 5 GiB.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 KB"},           {511, "0 KB"},           {513, "1 KB"},
        {1536, "2 KB"},        {1048575, "1024 KB"},    {1048576, "1.0 MB"},
        {1572864, "1.5 MB"},   {5368709120, "5120.0 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(sizeText(bytes), text) << bytes;
}

TEST(IndexPage, SortKeysFoldCaseAcrossScriptsAndCompositions) {
    // The second spelling is "e" followed by the combining accent U+0301. Equal keys mean that
    // both forms of a name sort to the same place.
    EXPECT_EQ(listingSortKey("ÉMILE"), listingSortKey("e\xCC\x81mile"));
    EXPECT_EQ(listingSortKey("ΣΟΦΙΑ"), "σοφια");
    EXPECT_LT(listingSortKey("Zebra"), listingSortKey("ábaco"));  // code points, not a collation
    // Bytes that are not UTF-8 sort as U+FFFD, one per ill-formed sequence.
    EXPECT_EQ(listingSortKey("A\xFF\xE4\xB8Z\xC3"), "a\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lanshare
