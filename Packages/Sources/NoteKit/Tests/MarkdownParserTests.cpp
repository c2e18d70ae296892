/*
 * Runs single lines through MarkdownParser::parse and compares the line kind, the spans and the
 * outgoing fence state with hand-written tables. Table rows go through expectLine, and each brings
 * its own incoming fence state, so nothing carries over from one row to the next. Span positions
 * are UTF-16 offsets from the start of the line. Spans are compared as ordered vectors, so their
 * order is part of the contract: emphasis comes after both of its markers, while code and link
 * spans sit between theirs.
 */
#include "MarkdownTestSupport.h"
#include "NoteKit/MarkdownParser.h"

#include <gtest/gtest.h>

namespace note {
namespace {

using namespace note::testing;
using Case = MDLineKind::Case;

// An empty fenceIn means the line starts outside a code block, and an empty fenceOut means the
// next line does too. A code line inside a block must hand on the fence it received, which is why
// those rows repeat the same value in both fields.
struct LineCase {
    std::u16string line;
    std::optional<MDFence> fenceIn;
    MDLineKind kind;
    std::vector<MDSpan> spans;
    std::optional<MDFence> fenceOut;
};

// The number is the length of the opening run. A closing line needs the same character and at
// least that many of them: under backtick4, "```" stays code while "`````" closes the block.
const MDFence backtick3{u'`', 3};
const MDFence backtick4{u'`', 4};
const MDFence tilde3{u'~', 3};

// The checks are EXPECT rather than ASSERT, so one bad line reports its kind, spans and fence
// together, and the trace adds the line's text to each failure.
void expectLine(const LineCase& c) {
    SCOPED_TRACE(utf8(c.line));
    auto result = MarkdownParser::parse(U(c.line), c.fenceIn);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.spans, c.spans);
    EXPECT_EQ(result.fenceOut, c.fenceOut);
}

// An open fence takes precedence over every other reading of these lines: empty text, blanks and
// "# not a heading" all become code and leave the fence open. Outside a fence, the ideographic and
// no-break spaces count as blanks too.
TEST(MarkdownParser, BlankLinesAndCodeBlockInterior) {
    for (const LineCase& c : std::vector<LineCase>{
             {u"", {}, MDLineKind::simple(Case::blank), {}, {}},
             {u"  \t ", {}, MDLineKind::simple(Case::blank), {}, {}},
             {u"\u3000\u00a0", {}, MDLineKind::simple(Case::blank), {}, {}},
             // A line separator is not a blank: the trimming set holds no line breaks.
             {u"\u2028", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"", backtick3, MDLineKind::simple(Case::code), {}, backtick3},
             {u"  \t ", backtick3, MDLineKind::simple(Case::code), {}, backtick3},
             {u"# not a heading", backtick3, MDLineKind::simple(Case::code), {}, backtick3},
         })
        expectLine(c);
}

// The marker of a fence line covers the whole line, indentation and trailing blanks included: "
// ~~~~  py \t" is 3 + 4 + 2 + 2 + 2 = 13 units, while the language is trimmed to "py". Three
// spaces of indentation are accepted for opening and closing, four are not for opening. A closing
// fence may be followed by blanks but not by text, so "```` x" stays code.
TEST(MarkdownParser, FencesOpenAndClose) {
    for (const LineCase& c : std::vector<LineCase>{
             {u"```js", {}, MDLineKind::fenceOpen(u"js"), {marker(0, 5)}, backtick3},
             {u"``` ", {}, MDLineKind::fenceOpen(u""), {marker(0, 4)}, backtick3},
             {u"   ~~~~  py \t", {}, MDLineKind::fenceOpen(u"py"), {marker(0, 13)}, MDFence{u'~', 4}},
             // A backtick in the info string of a backtick fence makes it inline code.
             {u"```a`b", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"~~~a`b", {}, MDLineKind::fenceOpen(u"a`b"), {marker(0, 6)}, tilde3},
             {u"    ```", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"``", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"```", backtick4, MDLineKind::simple(Case::code), {}, backtick4},
             {u"`````", backtick4, MDLineKind::simple(Case::fenceClose), {marker(0, 5)}, {}},
             {u"~~~~", backtick4, MDLineKind::simple(Case::code), {}, backtick4},
             {u"```` x", backtick4, MDLineKind::simple(Case::code), {}, backtick4},
             {u"   ````", backtick4, MDLineKind::simple(Case::fenceClose), {marker(0, 7)}, {}},
             {u"```  \t", backtick3, MDLineKind::simple(Case::fenceClose), {marker(0, 6)}, {}},
             {u"~~~", tilde3, MDLineKind::simple(Case::fenceClose), {marker(0, 3)}, {}},
         })
        expectLine(c);
}

TEST(MarkdownParser, InlineCodeInAFenceLikeParagraph) {
    auto result = MarkdownParser::parse(U(u"```a`b"), std::nullopt);
    EXPECT_EQ(result.kind.kind, Case::paragraph);
    // "```" then "a" then a lone backtick: no run of three closes, so no code span at all.
    EXPECT_TRUE(result.spans.empty());
    // Here the run of three is closed on the same line, so it delimits inline code: markers at 0
    // and 4 surround the single unit at 3.
    result = MarkdownParser::parse(U(u"```x``` y"), std::nullopt);
    EXPECT_EQ(result.spans, (std::vector<MDSpan>{marker(0, 3), code(3, 1), marker(4, 3)}));
}

// Blanks may stand before, between and after the characters, and the one marker spans them all: "
// -  -  -  " gives marker(0, 11). "- - -" and "* * *" also begin like bullet items, so the break
// has to be recognised before the list rules.
TEST(MarkdownParser, ThematicBreaks) {
    for (const char16_t* text : {u"---", u"***", u"___", u"- - -", u"* * *", u"  -  -  -  ", u"-----"})
        expectLine({text, {}, MDLineKind::simple(Case::hr), {marker(0, static_cast<int32_t>(std::u16string(text).size()))}, {}});
    // Two characters are too few, and "-*-" fails because the characters must all be the same.
    expectLine({u"--", {}, MDLineKind::simple(Case::paragraph), {}, {}});
    expectLine({u"-*-", {}, MDLineKind::simple(Case::paragraph), {}, {}});
}

// The prefix marker includes the blank after the hashes, and a closing run is marked together with
// the blank before it and any blanks after it. In "## a ##  " that is one blank, two hashes and
// two blanks, hence marker(4, 5). Without a blank before it, as in "# a#", the hash belongs to the
// title. Seven hashes, a missing blank after the prefix or four spaces of indentation leave a
// paragraph.
TEST(MarkdownParser, Headings) {
    for (const LineCase& c : std::vector<LineCase>{
             {u"# Title #", {}, MDLineKind::heading(1), {marker(0, 2), marker(7, 2)}, {}},
             {u"### **b**", {}, MDLineKind::heading(3), {marker(0, 4), marker(4, 2), marker(7, 2), bold(6, 1)}, {}},
             {u"#Title", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"####### x", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"    # x", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"#", {}, MDLineKind::heading(1), {marker(0, 1)}, {}},
             // The second hash directly follows the prefix: no blank before it, so it is content.
             {u"# #", {}, MDLineKind::heading(1), {marker(0, 2)}, {}},
             {u"## a ##  ", {}, MDLineKind::heading(2), {marker(0, 3), marker(4, 5)}, {}},
             {u"# a#", {}, MDLineKind::heading(1), {marker(0, 2)}, {}},
         })
        expectLine(c);
}

// Depth is the number of ">" signs in the prefix, with or without blanks between them. One marker
// covers the entire prefix, indentation included: "   >>x" gives 3 + 2 = 5 units.
TEST(MarkdownParser, Quotes) {
    for (const LineCase& c : std::vector<LineCase>{
             {u"> > a", {}, MDLineKind::quote(2), {marker(0, 4)}, {}},
             {u">a", {}, MDLineKind::quote(1), {marker(0, 1)}, {}},
             // No list handling after a quote prefix: only inline spans.
             {u"> - *a*", {}, MDLineKind::quote(1), {marker(0, 2), marker(4, 1), marker(6, 1), italic(5, 1)}, {}},
             {u"   >>x", {}, MDLineKind::quote(2), {marker(0, 5)}, {}},
         })
        expectLine(c);
}

// A plain item marks its sign with a bullet span, but a task item has an ordinary marker over the
// sign and its blank, followed by a checkbox span. The closing bracket must be followed by a blank
// or the end of the line: "- [x]" is a task, "- [x]done" is a plain bullet. A lone "-" is an item,
// whereas "*emphasis*" has no blank after the star and falls through to inline parsing.
TEST(MarkdownParser, BulletItems) {
    for (const LineCase& c : std::vector<LineCase>{
             {u"- [x] done", {}, MDLineKind::bullet(0, true, true), {marker(0, 2), checkbox(2, true)}, {}},
             {u"- [X] a", {}, MDLineKind::bullet(0, true, true), {marker(0, 2), checkbox(2, true)}, {}},
             {u"* [ ] open", {}, MDLineKind::bullet(0, true, false), {marker(0, 2), checkbox(2, false)}, {}},
             {u"- [x]done", {}, MDLineKind::bullet(0, false, false), {bulletSpan(0, 1)}, {}},
             {u"-", {}, MDLineKind::bullet(0, false, false), {bulletSpan(0, 1)}, {}},
             {u"*emphasis*", {}, MDLineKind::simple(Case::paragraph), {marker(0, 1), marker(9, 1), italic(1, 8)}, {}},
             {u"  - a", {}, MDLineKind::bullet(1, false, false), {bulletSpan(2, 1)}, {}},
             {u"\t- a", {}, MDLineKind::bullet(2, false, false), {bulletSpan(1, 1)}, {}},
             {u"   - a", {}, MDLineKind::bullet(1, false, false), {bulletSpan(3, 1)}, {}},
             {u"+ **a**", {}, MDLineKind::bullet(0, false, false), {bulletSpan(0, 1), marker(2, 2), marker(5, 2), bold(4, 1)}, {}},
             {u"- [x]", {}, MDLineKind::bullet(0, true, true), {marker(0, 2), checkbox(2, true)}, {}},
         })
        expectLine(c);
}

// The number span covers the digits and the delimiter, so "12)" has length 3, and unlike a bullet
// it is kept when the item is a task. Ten digits are refused. Indentation of four spaces rules out
// a heading or a fence, but here it only raises the level to 2.
TEST(MarkdownParser, OrderedItems) {
    for (const LineCase& c : std::vector<LineCase>{
             {u"12) x", {}, MDLineKind::ordered(0, 12, false, false), {numberSpan(0, 3)}, {}},
             {u"1234567890. x", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"1.x", {}, MDLineKind::simple(Case::paragraph), {}, {}},
             {u"1. [x] a", {}, MDLineKind::ordered(0, 1, true, true), {numberSpan(0, 2), checkbox(3, true)}, {}},
             {u"    3. a", {}, MDLineKind::ordered(2, 3, false, false), {numberSpan(4, 2)}, {}},
             // Arabic-Indic digits match \d but do not read as a number.
             {u"\u0663. a", {}, MDLineKind::ordered(0, 1, false, false), {numberSpan(0, 2)}, {}},
         })
        expectLine(c);
}

// An image kind needs the image to be alone on the line apart from blanks, which are absorbed into
// the outer markers; with text before it, the same spans appear in a paragraph. The title is left
// out of the source but stays in the closing marker: "](a.png)" is 8 units and the blank plus the
// quoted title add 8 more, giving 16. An empty alt text still yields a link span, of length 0.
TEST(MarkdownParser, ImageLines) {
    for (const LineCase& c : std::vector<LineCase>{
             {u"![cat](a.png)", {}, MDLineKind::image(u"cat", u"a.png"), {marker(0, 2), link(2, 3, u"a.png"), marker(5, 8)}, {}},
             {u"![cat](a.png \"Title\")", {}, MDLineKind::image(u"cat", u"a.png"), {marker(0, 2), link(2, 3, u"a.png"), marker(5, 16)}, {}},
             {u"  ![cat](a.png)  ", {}, MDLineKind::image(u"cat", u"a.png"), {marker(0, 4), link(4, 3, u"a.png"), marker(7, 10)}, {}},
             {u"![](a.png)", {}, MDLineKind::image(u"", u"a.png"), {marker(0, 2), link(2, 0, u"a.png"), marker(2, 8)}, {}},
             {u"see ![cat](a.png)", {}, MDLineKind::simple(Case::paragraph), {marker(4, 2), link(6, 3, u"a.png"), marker(9, 8)}, {}},
         })
        expectLine(c);
}

// Each level takes two columns, rounded down, and a leading tab counts as four: "\t " is five
// columns and level 2, "\t  " is six and level 3.
TEST(MarkdownParser, IndentLevel) {
    for (auto [text, level] : std::vector<std::pair<const char16_t*, int>>{
             {u"", 0}, {u" ", 0}, {u"  ", 1}, {u"   ", 1}, {u"    ", 2}, {u"\t", 2}, {u"\t ", 2}, {u"\t  ", 3}})
        EXPECT_EQ(MarkdownParser::indentLevel(U(text)), level) << utf8(text);
}

}  // namespace
}  // namespace note
