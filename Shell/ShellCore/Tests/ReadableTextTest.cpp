// Cutting a backend's text to a readable length: counted in characters, never splitting one.
#include "ShellCore/ReadableText.h"

#include <gtest/gtest.h>

namespace zent::shell {
namespace {

// The limit is {characters, lines}, and what it counts is code points: "ab" plus the five of the
// emoji make 7, so a limit of 7 keeps the emoji whole while 4 drops all of it. The "…" comes on
// top of the limit, as "abcd…" under a limit of 4 shows.
TEST(ReadableTextTest, CutsToTheLimitInCharactersAndLines) {
    const std::string family = "👨‍👩‍👧";  // one character of five code points
    struct Case {
        const char* what;
        std::string text;
        TextLimit limit;
        std::string shown;
    } cases[] = {
        {"short text unchanged", "42%", {4, 1}, "42%"},
        {"exactly at the limit", "abcd", {4, 1}, "abcd"},
        {"one over", "abcde", {4, 1}, "abcd…"},
        {"Chinese counted per character, not per byte", "内存占用百分之四十二", {4, 1}, "内存占用…"},
        {"one line: breaks and controls become spaces", "a\nb\tc\x7f", {10, 1}, "a b c "},
        {"lines kept up to the limit", "1\n2\n3\n4", {100, 3}, "1\n2\n3…"},
        {"tabs stay in longer texts", "a\tb", {10, 2}, "a\tb"},
        {"a joined emoji is never split", "ab" + family + "c", {4, 1}, "ab…"},
        {"a joined emoji that fits stays whole", "ab" + family + "c", {7, 1}, "ab" + family + "…"},
        {"a letter keeps its marks or goes with them", "abe\u0301\u0301f", {4, 1}, "ab…"},
        {"stray continuation bytes: four at most to a character", std::string(50, '\x80'), {4, 1}, std::string(16, '\x80') + "…"},
    };
    for (const Case& c : cases) EXPECT_EQ(readableText(c.text, c.limit), c.shown) << c.what;
}

TEST(ReadableTextTest, AHugeTextCostsNoMoreThanTheLimit) {
    std::string huge(8 << 20, 'x');
    std::string shown = readableText(huge, readable::body);
    EXPECT_EQ(shown, std::string(readable::body.characters, 'x') + "…");
    std::string marks = "a" + std::string(1 << 20, '\0');
    // Each pass overwrites two bytes with the two-byte U+0301, so the length stays the same and
    // the text ends up as one letter with 524288 marks.
    for (std::size_t i = 1; i + 1 < marks.size(); i += 2) marks.replace(i, 2, "\xcc\x81");  // U+0301 over and over
    // A UTF-8 code point takes at most 4 bytes; the 3 is for the "…".
    EXPECT_LE(readableText(marks, readable::trayText).size(), readable::trayText.characters * 4 + 3);
}

}  // namespace
}  // namespace zent::shell
