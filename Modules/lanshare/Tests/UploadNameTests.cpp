/*
 * Pins down how a wished upload name becomes one to save, how a number is put into a name, and how
 * HTTP dates are written and read. In the table, separators turn into underscores, leading dots
 * and spaces go, control characters vanish and broken bytes are replaced. The tests share no
 * state, so their order does not matter.
 */
#include "lanshare/Core/UploadName.h"
#include "lanshare/Core/Validators.h"

#include <gtest/gtest.h>

namespace lanshare {
namespace {

TEST(UploadName, WishedNamesBecomeOnePlainVisibleName) {
    const std::string longStem(1000, 'n');
    // At 3 bytes a character, the 198 bytes expected below are 66 whole ones; a 67th would end at
    // byte 201.
    const std::string longChinese = [] {
        std::string text;
        for (int i = 0; i < 100; ++i) text += "文";  // 300 bytes
        return text;
    }();
    // std::string keeps the NUL inside one name: length 12 is 3 letters, the NUL and 8 more bytes.
    struct Case {
        std::string wished;
        std::string saved;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"/abs/name.txt", "_abs_name.txt"},
        {"a\\b.txt", "a_b.txt"},
        {"..", "上传文件"},
        {".", "上传文件"},
        {"...hidden", "hidden"},
        {" . .bashrc", "bashrc"},
        {"", "上传文件"},
        {std::string("nul\0byte.txt", 12), "nulbyte.txt"},
        {"tab\tand\nline\x7f.txt", "tabandline.txt"},
        {"invoice\u202Etxt.exe", "invoicetxt.exe"},
        {"bad\xff\xfe.txt", "bad__.txt"},
        {"over\xc0\xaf.txt", "over__.txt"},  // an overlong "/" is no separator and no character
        {"trailing   ", "trailing"},
        {"资料 (最终).pdf", "资料 (最终).pdf"},
        {longStem + ".jpeg", std::string(uploadNameLimit - 5, 'n') + ".jpeg"},
        {longStem, std::string(uploadNameLimit, 'n')},
        // Cut at a character boundary, never inside one.
        {longChinese, std::string(longChinese, 0, 198)},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitizeUploadName(c.wished), c.saved) << c.wished;
}

TEST(UploadName, TheNumberGoesBeforeTheLastExtension) {
    EXPECT_EQ(numberedName("a.txt", 1), "a (1).txt");
    EXPECT_EQ(numberedName("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(numberedName("README", 3), "README (3)");
}

TEST(HTTPDate, WritesAndReadsTheFixedForm) {
    EXPECT_EQ(httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(parseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    EXPECT_EQ(parseHTTPDate(httpDate(1704070923)), 1704070923);
    // The two older HTTP date forms are refused too, besides a wrong zone, month or day and empty
    // text.
    for (const char* other : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 UTC",
                              "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 6a Nov 1994 08:49:37 GMT", ""})
        EXPECT_FALSE(parseHTTPDate(other)) << other;
}

}  // namespace
}  // namespace lanshare
