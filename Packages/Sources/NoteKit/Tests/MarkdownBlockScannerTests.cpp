// The block matchers stand in for the classifier's ICU patterns; these tests hold them to the
// patterns themselves on random lines built from the characters that matter to them.
#include "MarkdownTestSupport.h"
#include "NoteKit/MarkdownBlockScanners.h"
#include "NoteKit/MarkdownRegex.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace note {
namespace {

using namespace note::testing;
namespace rx = note::MarkdownRegex;
namespace block = note::MarkdownBlockScanners;

// What the pattern gives at the start of the text (or, searching, anywhere): whether it
// matched, the whole match and the groups, (-1, 0) for a group that took no part.
struct Groups {
    bool matched = false;
    // Indexed by the pattern's own group numbers, with the whole match at 0. It stays empty when
    // nothing matched, so `matched` has to be checked before an index is used.
    std::vector<MDRange> group;
};

// Runs the ICU pattern itself as the reference answer. Without `search` the match has to begin at
// offset 0 but may stop before the end of the text; with it, the first match found anywhere
// counts. Ranges are in UTF-16 units.
Groups byPattern(rx::Id id, const std::u16string& text, bool search = false) {
    const icu::UnicodeString u = U(text);
    auto& m = rx::matcher(id, u);
    UErrorCode status = U_ZERO_ERROR;
    Groups g;
    g.matched = search ? m.find(status) : m.lookingAt(status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    if (!g.matched) return g;
    // groupCount leaves out group 0, so the last valid index is groupCount itself.
    for (int i = 0; i <= m.groupCount(); ++i) {
        int32_t s = m.start(i, status), e = m.end(i, status);
        g.group.push_back(s < 0 ? MDRange{-1, 0} : MDRange{s, e - s});
    }
    return g;
}

// Joins one start with 0 to maxPieces pieces. A piece may hold several units, so maxPieces does
// not bound the length. Neither list may be empty, since size() - 1 would wrap around.
std::u16string randomLine(std::mt19937& rng, const std::vector<std::u16string>& starts,
                          const std::vector<std::u16string>& alphabet, int maxPieces) {
    std::uniform_int_distribution<std::size_t> pickStart(0, starts.size() - 1), pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> pieces(0, maxPieces);
    std::u16string out = starts[pickStart(rng)];
    for (int n = pieces(rng); n > 0; --n) out += alphabet[pick(rng)];
    return out;
}

// Blanks of every kind the patterns tell apart, and the line terminators that `$` and `.`
// treat specially.
const std::vector<std::u16string> blanks = {u" ", u" ", u"\t", u"\v", u"\f", u"\u0085", u"\u2028", u"\u00a0", u"\u3000"};

std::vector<std::u16string> with(std::vector<std::u16string> a, const std::vector<std::u16string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The seed is fixed by the caller, so a line that fails comes up again on the next run and can be
// debugged.
void agree(int rounds, unsigned seed, const std::vector<std::u16string>& starts, const std::vector<std::u16string>& alphabet,
           const std::function<void(const std::u16string&)>& check) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        const std::u16string line = randomLine(rng, starts, alphabet, 8);
        SCOPED_TRACE(utf8(line));
        check(line);
        // An ASSERT inside `check` leaves only that callback, so the loop has to look for the
        // failure itself to stop at the first bad line.
        if (::testing::Test::HasFailure()) return;
    }
}

int32_t len(const std::u16string& s) { return static_cast<int32_t>(s.size()); }

TEST(MarkdownBlockScanners, FenceAgreesWithThePattern) {
    // A piece listed twice is drawn twice as often: 2 of the 15 pieces are a lone backtick, which
    // makes longer runs likelier. The x` piece puts a backtick behind other text.
    agree(6000, 1, with({u"", u"```", u"~~~"}, blanks), with({u"`", u"`", u"~", u"~", u"a", u"x`"}, blanks), [](const std::u16string& line) {
        auto expected = byPattern(rx::fence, line);
        auto actual = block::matchFence(line.data(), len(line));
        // Must stay an ASSERT: past it, a value in `actual` also means the expected groups exist
        // and can be indexed.
        ASSERT_EQ(actual.has_value(), expected.matched);
        if (!actual) return;
        EXPECT_EQ(actual->run, expected.group[2]);
        EXPECT_EQ(actual->info, expected.group[3]);
    });
}

TEST(MarkdownBlockScanners, ThematicBreakAgreesWithThePattern) {
    agree(6000, 2, with({u"", u"-", u"*", u"_"}, blanks), with({u"-", u"-", u"*", u"*", u"_", u"_", u"a"}, blanks),
          [](const std::u16string& line) {
              EXPECT_EQ(block::matchThematicBreak(line.data(), len(line)), byPattern(rx::hr, line).matched);
          });
}

TEST(MarkdownBlockScanners, HeadingAndClosingHashesAgreeWithThePatterns) {
    agree(6000, 3, with({u"", u"#", u"###"}, blanks), with({u"#", u"#", u"#", u"a"}, blanks), [](const std::u16string& line) {
        auto expected = byPattern(rx::heading, line);
        auto actual = block::matchHeading(line.data(), len(line));
        ASSERT_EQ(actual.has_value(), expected.matched);
        if (actual) {
            EXPECT_EQ(actual->hashes, expected.group[2]);
            EXPECT_EQ(actual->end, expected.group[0].end());
        }
        // The closing hashes are searched in the text after any point, as a text of its own.
        for (int32_t from = 0; from <= len(line); ++from) {
            // At from == len(line) the cut text is empty, which substr allows, so the empty search
            // is compared too.
            auto closing = byPattern(rx::closingHashes, line.substr(static_cast<std::size_t>(from)), true);
            auto found = block::findClosingHashes(line.data(), from, len(line));
            ASSERT_EQ(found.has_value(), closing.matched) << "from " << from;
            if (found) {
                // The pattern counts from the cut, the matcher from the start of the line. A match
                // at 1 in the text cut at 2 is therefore expected at 3.
                EXPECT_EQ(*found, (MDRange{from + closing.group[0].location, closing.group[0].length})) << "from " << from;
            }
        }
    });
}

TEST(MarkdownBlockScanners, QuotePrefixAgreesWithThePattern) {
    agree(6000, 4, with({u"", u">", u"> "}, blanks), with({u">", u">", u"a", u"-"}, blanks), [](const std::u16string& line) {
        auto expected = byPattern(rx::quote, line);
        auto actual = block::matchQuotePrefix(line.data(), len(line));
        ASSERT_EQ(actual.has_value(), expected.matched);
        if (actual) {
            // The matcher hands back just the offset where the prefix ends, so it is held against
            // the end of the whole match.
            EXPECT_EQ(*actual, expected.group[0].end());
        }
    });
}

// Shared by both list patterns, whose groups are numbered differently: the box is group 4 for
// bullets and group 5 for ordered items, where the digits take a group of their own.
void listAgrees(rx::Id id, const std::u16string& line, std::optional<block::ListItemMatch> actual, bool ordered) {
    auto expected = byPattern(id, line);
    ASSERT_EQ(actual.has_value(), expected.matched);
    if (!actual) return;
    EXPECT_EQ(actual->indent, expected.group[1]);
    EXPECT_EQ(actual->end, expected.group[0].end());
    const MDRange box = expected.group[ordered ? 5 : 4];
    // A missing box becomes (-1, 0), the value byPattern gives for a group that took no part, so
    // one comparison covers both cases.
    EXPECT_EQ(actual->box.value_or(MDRange{-1, 0}), box);
    if (ordered) {
        EXPECT_EQ(actual->digits, expected.group[2]);
        // The ordered marker runs from the first digit to the end of group 3. Digits at {1, 2}
        // with group 3 ending at 4 give {1, 3}.
        EXPECT_EQ(actual->marker, (MDRange{expected.group[2].location, expected.group[3].end() - expected.group[2].location}));
    } else {
        EXPECT_EQ(actual->marker, expected.group[2]);
    }
}

TEST(MarkdownBlockScanners, ListItemsAgreeWithThePatterns) {
    const std::vector<std::u16string> box = {u"[", u"]", u"x", u"X", u" ", u"[ ]", u"[x]", u"a", u"\t"};
    agree(6000, 5, with({u"", u"-", u"*", u"+", u"- ", u"  * "}, blanks), with(box, blanks), [](const std::u16string& line) {
        listAgrees(rx::bullet, line, block::matchBullet(line.data(), len(line)), false);
    });
    // Decimal digits of other scripts, one outside the BMP, count for the pattern.
    agree(6000, 6, with({u"", u"1", u"12", u"123456789", u" 3"}, blanks),
          with(with(box, {u"1", u"9", u"0", u"\u0663", u"\U0001D7D8", u".", u")", u"1234"}), blanks), [](const std::u16string& line) {
              // The nine-digit start followed by a digit piece gives numbers of ten digits and
              // more, so long numbers are compared as well as short ones.
              listAgrees(rx::ordered, line, block::matchOrdered(line.data(), len(line)), true);
          });
}

}  // namespace
}  // namespace note
