// Characters as a reader counts them, and the two kinds of trimming.
#include "ZentProto/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

// One family emoji: seven code points, one character.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";

TEST(Graphemes, CountAndCutNeverSplitACharacter) {
    struct Case {
        std::string text;
        std::size_t count;
        std::size_t cutAt;  // the cut after two characters
        std::string firstTwo;
    };
    // Worked example: "ab\r\ncd" has six bytes but five characters, because CR LF counts once. Two
    // flags are four code points and still two characters.
    const Case cases[] = {
        {"", 0, 0, ""},
        {"abc", 3, 2, "ab"},
        {"a", 1, 2, "a"},
        {"ab\r\ncd", 5, 2, "ab"},
        {"a\r\nb", 3, 2, "a\r\n"},  // CR LF is one character, although both are ASCII
        {"e\u0301\r\n", 2, 2, "e\u0301\r\n"},
        {family + family + "x", 3, 2, family + family},
        {"第一行", 3, 2, "第一"},
        {"\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5!", 3, 2, "\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5"},  // two flags
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zent::graphemeCount(c.text), c.count);
        EXPECT_EQ(zent::graphemePrefix(c.text, 2), c.firstTwo);
        EXPECT_EQ(zent::graphemePrefix(c.text, 0), "");
        // A count beyond the end returns the text whole, just as a count of 0 returns nothing.
        EXPECT_EQ(zent::graphemePrefix(c.text, 100), c.text);
    }
}

TEST(Graphemes, RangesCoverTheTextInOrder) {
    // The pieces take 1, 25, 3, 2 and 3 bytes, so the ranges are [0,1), [1,26), [26,29), [29,31)
    // and [31,34).
    const std::string text = "a" + family + "e\u0301\r\n字";
    const auto ranges = zent::graphemeRanges(text);
    // Must stop the test on a mismatch, since the loop uses the same index for pieces.
    ASSERT_EQ(ranges.size(), 5u);
    const std::vector<std::string> pieces = {"a", family, "e\u0301", "\r\n", "字"};
    std::size_t at = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Each range has to start where the last one ended; together with the final check on the
        // size, no byte is lost or covered twice.
        EXPECT_EQ(ranges[i].first, at);
        EXPECT_EQ(text.substr(ranges[i].first, ranges[i].second - ranges[i].first), pieces[i]);
        at = ranges[i].second;
    }
    EXPECT_EQ(at, text.size());
    EXPECT_TRUE(zent::graphemeRanges("").empty());
}

TEST(Trimming, WhiteSpaceAgainstSpacesAndTabs) {
    struct Case {
        std::string text;
        std::string whitespace;     // trimWhitespace
        std::string spacesAndTabs;  // trimSpacesAndTabs
    };
    // The columns part ways at line breaks: a newline ends trimSpacesAndTabs at once, even with a
    // no-break space behind it. U+000B, U+000C and U+0085 are white space but neither tabs nor
    // space separators, so only trimWhitespace removes them.
    const Case cases[] = {
        {" \t\n\u00a0x y\u2028\r\n", "x y", "\n\u00a0x y\u2028\r\n"},
        {"\t /pic cat \u3000", "/pic cat", "/pic cat"},
        {"\nkeep\n", "keep", "\nkeep\n"},
        {"\u3000\u00a0\u2003", "", ""},
        {"\u000b\u000c\u0085x", "x", "\u000b\u000c\u0085x"},
        {"a\u200Bb", "a\u200Bb", "a\u200Bb"},  // a zero-width space is no white space
        {"", "", ""},
        // An invalid byte is content: trimming stops at it.
        {" \xff ", "\xff", "\xff"},
        {" \xe5\xad", "\xe5\xad", "\xe5\xad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zent::trimWhitespace(c.text), c.whitespace);
        EXPECT_EQ(zent::trimSpacesAndTabs(c.text), c.spacesAndTabs);
    }
}

TEST(Trimming, CollapseJoinsThePiecesWithSingleSpaces) {
    // A run of mixed breaks and spaces shrinks to one space, and runs at either end leave none.
    EXPECT_EQ(zent::collapseWhitespace("  第一行\n\nsecond   line\t"), "第一行 second line");
    EXPECT_EQ(zent::collapseWhitespace("a\u3000\u2028b\r\nc"), "a b c");
    EXPECT_EQ(zent::collapseWhitespace(" \n\t "), "");
    EXPECT_EQ(zent::collapseWhitespace("x\xff y"), "x\xff y");
}

}  // namespace
