/*
 * Checks how a document splits text into lines, classifies them and keeps them right while the
 * text is edited. Small fixed texts pin down exact offsets, kinds and blocks; two random tests
 * then compare the incrementally updated table with one built afresh from the same text. Edits go
 * through one helper that changes the test's string first and then tells the document, so the two
 * have to be changed together. Two further tests look at the stored texts: their equality, their
 * copies and the width of their units.
 */
#include "MarkdownTestSupport.h"
#include "NoteKit/MarkdownDocument.h"

#include <gtest/gtest.h>

#include <random>

namespace note {
namespace {

using namespace note::testing;
using Case = MDLineKind::Case;

// The part of a line record that the fixed cases spell out. Fence state and stored texts are left
// out, so tests that care about those compare lines() directly.
struct Shape {
    // All in UTF-16 units. `length` leaves out the line ending, whose size is `terminator`: 0 when
    // the text ends there, 1 for a lone CR or LF, 2 for CR LF.
    int32_t start, length, terminator;
    Case kind;
    bool operator==(const Shape&) const = default;
};

std::vector<Shape> shapes(const MarkdownDocument& doc) {
    std::vector<Shape> out;
    for (const auto& l : doc.lines()) out.push_back({l.start, l.length, l.terminator, l.kind.kind});
    return out;
}

// Replaces [from, from + removed) of `text` by `inserted` and tells the document.
MDRange edit(MarkdownDocument& doc, std::u16string& text, int32_t from, int32_t removed, const std::u16string& inserted) {
    // The string has to change first, because update is given the new text and a range measured in
    // it.
    text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(removed), inserted);
    // Replacing three units at 6 by "X" gives the range {6, 1} and a delta of -2, the distance by
    // which later lines move.
    int32_t delta = static_cast<int32_t>(inserted.size()) - removed;
    return doc.update(U(text), {from, static_cast<int32_t>(inserted.size())}, delta);
}

TEST(MarkdownDocument, SplitsLinesOnCrLfAndCr) {
    // The first CR stands alone and ends "a". The second belongs to the LF after it, so the blank
    // line at 2 has a two-unit ending and "b" starts at 4.
    EXPECT_EQ(shapes(MarkdownDocument(U(u"a\r\r\nb"))),
              (std::vector<Shape>{{0, 1, 1, Case::paragraph}, {2, 0, 2, Case::blank}, {4, 1, 0, Case::paragraph}}));
    // An ending at the very end of the text opens one more, blank line, and an empty text still
    // has one line.
    EXPECT_EQ(shapes(MarkdownDocument(U(u"a\n"))), (std::vector<Shape>{{0, 1, 1, Case::paragraph}, {2, 0, 0, Case::blank}}));
    EXPECT_EQ(shapes(MarkdownDocument(U(u""))), (std::vector<Shape>{{0, 0, 0, Case::blank}}));
    // Only CR and LF end lines.
    EXPECT_EQ(MarkdownDocument(U(u"a\u2028b\u0085c\fd")).lines().size(), 1u);
}

TEST(MarkdownDocument, FenceStateFlowsFromLineToLine) {
    MarkdownDocument doc(U(u"```js\ncode\n~~~\n```\nafter"));
    auto s = shapes(doc);
    EXPECT_EQ(s[0].kind, Case::fenceOpen);
    EXPECT_EQ(s[1].kind, Case::code);
    EXPECT_EQ(s[2].kind, Case::code);  // a tilde run does not close a backtick block
    EXPECT_EQ(s[3].kind, Case::fenceClose);
    EXPECT_EQ(s[4].kind, Case::paragraph);
    EXPECT_EQ(doc.lines()[2].fenceIn, (MDFence{u'`', 3}));
    EXPECT_EQ(doc.lines()[4].fenceIn, std::nullopt);
}

TEST(MarkdownDocument, TypingReparsesOnlyTheTouchedLines) {
    std::u16string text = u"one\ntwo words\nthree\nfour";
    MarkdownDocument doc(U(text));
    // In the middle of a line: that line alone.
    auto range = edit(doc, text, 6, 0, u"X");
    EXPECT_EQ(doc.lastReparsedCount(), 1u);
    // The reported range takes in the line ending: "twXo words" is 10 units from 4, plus one for
    // the LF.
    EXPECT_EQ(range, (MDRange{4, 11}));
    // At the start of line 3 (index 2): lines 2 and 3.
    edit(doc, text, 15, 0, u"Y");
    // "three" now starts at 15. An insertion there can alter the ending before it, as when an LF
    // lands behind a CR, so the previous line is read again too.
    EXPECT_EQ(doc.lastReparsedCount(), 2u);
    EXPECT_EQ(doc.lines(), MarkdownDocument(U(text)).lines());
}

TEST(MarkdownDocument, OpeningAFenceReparsesToTheEnd) {
    std::u16string text = u"a\nb\nc\nd";
    MarkdownDocument doc(U(text));
    edit(doc, text, 0, 0, u"```\n");
    // The new fence line and the four old lines: the old ones keep their text, but their incoming
    // fence state has changed.
    EXPECT_EQ(doc.lastReparsedCount(), 5u);
    EXPECT_EQ(doc.lines().back().kind.kind, Case::code);
    // Closing it again brings the lines back in step at the closing fence.
    edit(doc, text, 6, 0, u"```\n");
    EXPECT_EQ(doc.lines()[2].kind.kind, Case::fenceClose);
    EXPECT_EQ(doc.lines(), MarkdownDocument(U(text)).lines());
}

TEST(MarkdownDocument, DeletingEverythingLeavesOneBlankLine) {
    std::u16string text = u"# a\n- b\n```\nc";
    MarkdownDocument doc(U(text));
    auto range = edit(doc, text, 0, static_cast<int32_t>(text.size()), u"");
    EXPECT_EQ(shapes(doc), (std::vector<Shape>{{0, 0, 0, Case::blank}}));
    EXPECT_EQ(range, (MDRange{0, 0}));
}

TEST(MarkdownDocument, UpdateOnAnEmptyTableResets) {
    MarkdownDocument doc;
    // With no old lines to build on, the whole new text is reported as changed.
    EXPECT_EQ(doc.update(U(u"a\nb"), {0, 3}, 3), (MDRange{0, 3}));
    EXPECT_EQ(doc.lines().size(), 2u);
}

TEST(MarkdownDocument, LineIndex) {
    MarkdownDocument doc(U(u"ab\ncd\nef"));
    EXPECT_EQ(doc.lineIndex(0), 0u);
    // Lines start at 0, 3 and 6. Offset 2 is the LF of the first line and still belongs to it;
    // offsets outside the text go to the nearest end.
    EXPECT_EQ(doc.lineIndex(2), 0u);
    EXPECT_EQ(doc.lineIndex(3), 1u);
    EXPECT_EQ(doc.lineIndex(100), 2u);
    EXPECT_EQ(doc.lineIndex(-5), 0u);
    EXPECT_EQ(MarkdownDocument(U(u"abc")).lineIndex(50), 0u);
}

TEST(MarkdownDocument, BlocksAndActiveLines) {
    MarkdownDocument closed(U(u"```\nx\ny\n```\npara"));
    // Spans include both ends, and a block is found from its fences as well as from the code
    // between them.
    for (std::size_t i : {0u, 1u, 2u, 3u}) EXPECT_EQ(closed.blockLines(i), (LineSpan{0, 3})) << i;
    EXPECT_EQ(closed.blockLines(4), (LineSpan{4, 4}));
    // There are five lines, so 9 is past the table; the index comes back as a span of its own.
    EXPECT_EQ(closed.blockLines(9), (LineSpan{9, 9}));
    EXPECT_TRUE(closed.fenceIsClosed(0));

    MarkdownDocument open(U(u"```\nx\ny"));
    // Without a closing fence the block runs to the last line.
    EXPECT_EQ(open.blockLines(0), (LineSpan{0, 2}));
    EXPECT_EQ(open.blockLines(2), (LineSpan{0, 2}));
    EXPECT_FALSE(open.fenceIsClosed(0));

    MarkdownDocument lone(U(u"```"));
    EXPECT_EQ(lone.blockLines(0), (LineSpan{0, 0}));
    EXPECT_FALSE(lone.fenceIsClosed(0));

    // From the middle of a paragraph into a code block: the whole block is active.
    MarkdownDocument mixed(U(u"para\n```\nx\n```\nend"));
    EXPECT_EQ(mixed.activeLines({2, 7}), (LineSpan{0, 3}));
}

// Image and fence texts live behind a pointer: equality must look through it, and a copied
// document must own its texts.
TEST(MarkdownDocument, LineTextsCompareByValueAndCopiesStayIndependent) {
    EXPECT_EQ(MDLineKind::image(u"a", u"p.png"), MDLineKind::image(u"a", u"p.png"));
    EXPECT_NE(MDLineKind::image(u"a", u"p.png"), MDLineKind::image(u"a", u"q.png"));
    EXPECT_NE(MDLineKind::image(u"a", u"p.png"), MDLineKind::image(u"b", u"p.png"));
    EXPECT_NE(MDLineKind::fenceOpen(u"js"), MDLineKind::fenceOpen(u"py"));
    EXPECT_EQ(MDLineKind::fenceOpen(u""), MDLineKind::fenceOpen(u""));
    // A kind that carries no texts answers with an empty one.
    EXPECT_EQ(MDLineKind::simple(Case::paragraph).alt(), u"");

    std::u16string text = u"![图](a.png)\n```js\nx\n```";
    MarkdownDocument doc(U(text));
    MarkdownDocument copy = doc;
    // Replaces all the lines whose texts the copy was made from; the copy must go on reading its
    // own.
    edit(doc, text, 0, static_cast<int32_t>(text.size()), u"plain");
    EXPECT_EQ(copy.lines()[0].kind.src(), u"a.png");
    EXPECT_EQ(copy.lines()[0].kind.alt(), u"图");
    EXPECT_EQ(copy.lines()[1].kind.lang(), u"js");
    EXPECT_EQ(copy.lines(), MarkdownDocument(U(u"![图](a.png)\n```js\nx\n```")).lines());
    // Assigns over a copy that already holds texts, a different path from the copy construction
    // above.
    copy = doc;
    EXPECT_EQ(copy.lines(), doc.lines());
}

// Link targets are kept one byte a unit when every unit fits a byte, two otherwise.
TEST(MarkdownDocument, LinkTargetsKeepEveryUnit) {
    // U+00FF is the last unit that fits one byte and U+0100 the first that does not. The
    // 70000-unit target is longer than a 16-bit length could count.
    const std::u16string targets[] = {u"", u"a", u"https://example.com/docs?q=1", u"caf\u00e9\u00ff", u"\u0100",
                                      u"https://example.com/规范", u"\U0001F600x", std::u16string(70000, u'x')};
    for (const std::u16string& target : targets) {
        const MDText text(target);
        EXPECT_EQ(text.str(), target);
        EXPECT_EQ(text.size(), target.size());
        EXPECT_EQ(text.empty(), target.empty());
        MDText copy = text;
        EXPECT_EQ(copy, text);
        // Assigning to the copy must not reach through to `text`, which is checked again below.
        copy = MDText(target + u"!");
        EXPECT_NE(copy, text);
        EXPECT_EQ(text.str(), target);
    }
    EXPECT_NE(MDText(u"\u00e9"), MDText(u"\u01e9"));  // the same low byte in another width
    // A single NUL is a text of one unit, so length has to count and not a terminator.
    EXPECT_NE(MDText(u""), MDText(std::u16string(1, u'\0')));
}

// Random edits, each followed by a check that the incremental table equals a fresh parse.
TEST(MarkdownDocument, IncrementalUpdatesAlwaysEqualAFullParse) {
    // The pieces include halves of larger things: a lone CR that a later LF can join, and single
    // surrogates that can meet to form a pair.
    const std::vector<std::u16string> pieces = {
        u"\n", u"\n", u"\r", u"\r\n", u"```", u"```js\n", u"~~~", u"````", u"\n```\n", u"a", u"b c", u"# ", u"> ",
        u"- ", u"- [x] ", u"1. ", u"**", u"*", u"_", u"~~", u"`", u"[a](b)", u"http://ab ", u"\U0001F600", u"\xD83D",
        u"\xDE00", u"  ", u"\t", u"---", u"![i](p.png)", u"é"};
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        for (int i = std::uniform_int_distribution<int>(0, 20)(rng); i > 0; --i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
        MarkdownDocument doc(U(text));
        for (int step = 0; step < 25; ++step) {
            int32_t n = static_cast<int32_t>(text.size());
            int32_t from = std::uniform_int_distribution<int32_t>(0, n)(rng);
            // Capped by what is left after `from`, so the removal stays inside the text. At from
            // == n nothing is removed and the edit appends.
            int32_t removed = std::uniform_int_distribution<int32_t>(0, std::min(n - from, 6))(rng);
            std::u16string inserted;
            // One step in four inserts nothing, which leaves a plain deletion, or no change at all
            // when `removed` is 0 as well.
            if (std::uniform_int_distribution<int>(0, 3)(rng) != 0)
                inserted = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
            const std::u16string before = text;
            MDRange range = edit(doc, text, from, removed, inserted);
            MarkdownDocument full(U(text));
            ASSERT_EQ(doc.lines(), full.lines()) << "before '" << utf8(before) << "' edit at " << from << " removing "
                                                 << removed << " inserting '" << utf8(inserted) << "'";
            // The reported range starts and ends on line boundaries and covers the edit.
            EXPECT_LE(range.location, from);
            // The range is measured in the text after the edit, so its end is held against the
            // inserted length and not the removed one.
            EXPECT_GE(range.end(), from + static_cast<int32_t>(inserted.size()));
        }
    }
}

// The same check on notes long enough to span many chunks of the line table, with edits that
// cross chunk boundaries, paste hundreds of lines into one chunk or cut several chunks away.
TEST(MarkdownDocument, IncrementalUpdatesOnLongNotesEqualAFullParse) {
    // Each piece ends its line, so a count of pieces is roughly a count of lines. A "y\r" followed
    // by the "\n" piece gives one fewer, as the two join into CR LF.
    const std::vector<std::u16string> pieces = {
        u"para **b** [a](b)\n", u"- item\n", u"- [ ] task\n", u"1. one\n", u"# head\n", u"> quote\n", u"\n",
        u"```js\n", u"```\n", u"~~~\n", u"x\r\n", u"y\r", u"\U0001F600 \xD83D\n"};
    std::mt19937 rng(99);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto lines = [&](int count) {
        std::u16string out;
        for (int i = 0; i < count; ++i) out += pieces[static_cast<std::size_t>(pick(0, static_cast<int>(pieces.size()) - 1))];
        return out;
    };
    for (int round = 0; round < 4; ++round) {
        std::u16string text = lines(1500);
        MarkdownDocument doc(U(text));
        for (int step = 0; step < 40; ++step) {
            const int32_t n = static_cast<int32_t>(text.size());
            const int32_t from = pick(0, n);
            std::u16string inserted;
            int32_t removed = 0;
            // Large cuts and large pastes take a quarter of the steps each; the other half are
            // small edits like typing.
            switch (pick(0, 3)) {
                case 0: removed = pick(0, std::min(n - from, 20000)); break;  // up to several chunks
                case 1: inserted = lines(pick(200, 700)); break;               // more than a chunk holds
                default:
                    removed = pick(0, std::min(n - from, 3));
                    inserted = pieces[static_cast<std::size_t>(pick(0, static_cast<int>(pieces.size()) - 1))];
            }
            const int32_t before = n;
            edit(doc, text, from, removed, inserted);
            ASSERT_EQ(doc.lines(), MarkdownDocument(U(text)).lines())
                << "round " << round << " step " << step << ": edit at " << from << " of " << before << " removing "
                << removed << " inserting " << inserted.size() << " units";
            const std::size_t probe = static_cast<std::size_t>(pick(0, static_cast<int>(doc.lines().size()) - 1));
            // No two lines share a start, since a line before the last has at least its ending, so
            // looking up a start must give back exactly that index.
            EXPECT_EQ(doc.lineIndex(doc.lines()[probe].start), probe);
        }
    }
}

}  // namespace
}  // namespace note
