// The link and emphasis scanners stand in for ICU patterns; these tests hold them to the
// patterns themselves on random text built from the characters that matter to them.
#include "MarkdownTestSupport.h"
#include "NoteKit/MarkdownChars.h"
#include "NoteKit/MarkdownRegex.h"
#include "NoteKit/MarkdownScanners.h"

#include <gtest/gtest.h>

#include <random>

namespace note {
namespace {

using namespace note::testing;
namespace rx = note::MarkdownRegex;
namespace scan = note::MarkdownScanners;

// The vectors run in parallel: index i in each describes the same match. Only the link pattern
// fills label, target and image; for the other patterns they stay empty.
struct Found {
    std::vector<MDRange> whole, label, target;
    std::vector<bool> image;
};

// The range is handed to ICU as a text of its own: ICU's look-behind would otherwise see
// before a region's start, while the parser's rule is that nothing outside the range counts.
Found byPattern(rx::Id id, const icu::UnicodeString& text, int32_t begin, int32_t end) {
    Found f;
    // This constructor makes a read-only alias of the buffer instead of a copy, so the text must
    // stay alive and unchanged while the matcher works on it. The false says that the slice is not
    // null-terminated.
    const icu::UnicodeString range(false, text.getBuffer() + begin, end - begin);
    auto& m = rx::matcher(id, range);
    UErrorCode status = U_ZERO_ERROR;
    // The matcher counts from the start of the slice, so begin is added back: with begin 3, a
    // match from 1 to 4 becomes location 4, length 3. The scanners report positions in the full
    // text, and the two could not be compared otherwise.
    auto at = [&](int32_t from, int32_t to) { return MDRange{begin + from, to - from}; };
    // An ICU error ends the loop just as the last match does, so the status is checked again
    // afterwards; otherwise a failed search would pass for one with few matches.
    while (m.find(status) && U_SUCCESS(status)) {
        f.whole.push_back(at(m.start(status), m.end(status)));
        if (id == rx::link) {
            // An image is recognised by group 1 having matched at least one unit. If the group
            // took no part in the match, ICU gives -1 for both ends and the comparison is false.
            f.image.push_back(m.end(1, status) > m.start(1, status));
            f.label.push_back(at(m.start(2, status), m.end(2, status)));
            f.target.push_back(at(m.start(3, status), m.end(3, status)));
        }
    }
    // This has to be EXPECT, since the ASSERT macros return without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return f;
}

// The drawn length is a minimum: pieces are added until it is reached, so a piece of several units
// can overshoot it. With 3 drawn and 2 present, a surrogate pair gives 4. The alphabet must not be
// empty, because size() - 1 would wrap around. Entries listed more than once are picked more
// often, which is how the alphabets favour delimiters.
std::u16string randomText(std::mt19937& rng, const std::vector<std::u16string>& alphabet, int maxUnits) {
    std::uniform_int_distribution<int> length(0, maxUnits);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u16string out;
    for (int n = length(rng); static_cast<int>(out.size()) < n;) out += alphabet[pick(rng)];
    return out;
}

// Characters whose classes differ between plausible definitions of \s, \w and `.`.
const std::vector<std::u16string> emphasisAlphabet = {
    u"*", u"*", u"*", u"_", u"_", u"~", u"~", u"a", u"b", u" ", u" ", u"\\", u"\u0001", u"\t", u"\v",
    u"\u0085", u"\u2028", u"\u00a0", u"\u3000", u"\u0301", u"\u0663", u"\u200d", u"\u203f", u"\U0001D41A",
    u"\U0001F600", u"\xD800", u"\xDC00", u"é", u".", u"\f"};

TEST(MarkdownScanners, EmphasisAgreesWithThePatterns) {
    const std::pair<scan::Emphasis, rx::Id> pairs[] = {
        {scan::Emphasis::boldItalic, rx::boldItalic}, {scan::Emphasis::bold, rx::bold}, {scan::Emphasis::strike, rx::strike},
        {scan::Emphasis::italicStar, rx::italicStar}, {scan::Emphasis::italicUnderscore, rx::italicUnderscore}};
    // The fixed seed makes a failure repeatable. The engine's sequence is set by the standard but
    // the distributions are not, so another standard library may produce different texts.
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        std::u16string text = randomText(rng, emphasisAlphabet, 24);
        int32_t n = static_cast<int32_t>(text.size());
        // Up to a third is cut from each end, so 24 units leave a range starting at 0 to 8 and
        // ending at 16 to 24. The units outside it check that a scanner does not look past its
        // bounds, and a cut may also fall inside a surrogate pair.
        std::uniform_int_distribution<int32_t> cut(0, n / 3);
        int32_t begin = cut(rng), end = n - cut(rng);
        if (end < begin) end = begin;
        icu::UnicodeString u = U(text);
        for (auto [scanner, pattern] : pairs) {
            auto expected = byPattern(pattern, u, begin, end).whole;
            auto actual = scan::findEmphasis(scanner, text.data(), begin, end);
            ASSERT_EQ(actual, expected) << "pattern " << pattern << " on '" << utf8(text) << "' [" << begin << "," << end << ")";
        }
    }
}

TEST(MarkdownScanners, LinksAgreeWithThePattern) {
    const std::vector<std::u16string> alphabet = {u"[", u"[", u"]", u"]", u"(", u"(", u")", u")", u"!", u"\"", u"\"",
                                                  u" ", u"\t", u"a", u"b", u"\n", u"\u3000", u"\U0001F600"};
    std::mt19937 rng(11);
    for (int round = 0; round < 6000; ++round) {
        std::u16string text = randomText(rng, alphabet, 28);
        int32_t n = static_cast<int32_t>(text.size());
        std::uniform_int_distribution<int32_t> cut(0, n / 4);
        int32_t begin = cut(rng), end = n - cut(rng);
        if (end < begin) end = begin;
        // The temporary string lives until byPattern returns, and the result holds plain offsets
        // only, so nothing refers to the string afterwards.
        auto expected = byPattern(rx::link, U(text), begin, end);
        auto actual = scan::findLinks(text.data(), begin, end);
        // The sizes must agree before the loop, which indexes the expected vectors by the position
        // in actual. ASSERT stops here rather than letting it read past their end.
        ASSERT_EQ(actual.size(), expected.whole.size()) << utf8(text);
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].whole, expected.whole[i]) << utf8(text);
            EXPECT_EQ(actual[i].label, expected.label[i]) << utf8(text);
            EXPECT_EQ(actual[i].target, expected.target[i]) << utf8(text);
            EXPECT_EQ(actual[i].image, expected.image[i]) << utf8(text);
        }
    }
}

// The inline parser hands the emphasis scanner the delimiter and stop positions of the text
// before earlier passes masked some of them; masked positions must count for nothing.
TEST(MarkdownScanners, EmphasisOnAMaskedTextAgreesWithThePatterns) {
    const std::pair<scan::Emphasis, rx::Id> pairs[] = {
        {scan::Emphasis::boldItalic, rx::boldItalic}, {scan::Emphasis::bold, rx::bold}, {scan::Emphasis::strike, rx::strike},
        {scan::Emphasis::italicStar, rx::italicStar}, {scan::Emphasis::italicUnderscore, rx::italicUnderscore}};
    std::mt19937 rng(13);
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = randomText(rng, emphasisAlphabet, 24);
        const auto n = static_cast<int32_t>(text.size());
        // Both lists are gathered from the original text in ascending order, and a unit goes into
        // at most one of them. They are deliberately not rebuilt after the masking below.
        std::vector<int32_t> delimiters, stops;
        for (int32_t i = 0; i < n; ++i) {
            if (text[i] == '*' || text[i] == '_' || text[i] == '~') delimiters.push_back(i);
            else if (mdchars::isDotExcluded(text[i])) stops.push_back(i);
        }
        std::u16string masked = text;
        // About one unit in four is overwritten, one for one, so the length and all offsets stay
        // valid. If the first star of "*a*" is masked, the delimiter list still names 0 and 2, but
        // only 2 holds a star and no match may result.
        for (char16_t& c : masked)
            if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) c = 0x0001;
        for (auto [scanner, pattern] : pairs) {
            auto expected = byPattern(pattern, U(masked), 0, n).whole;
            // appendEmphasis adds to the vector it is given, so each pattern needs a fresh one; a
            // shared one would still hold the matches of the pattern before.
            std::vector<MDRange> actual;
            scan::appendEmphasis(scanner, masked.data(), 0, n, delimiters, stops, actual);
            ASSERT_EQ(actual, expected) << "pattern " << pattern << " on '" << utf8(masked) << "'";
        }
    }
}

// The alphabet holds whole pieces such as "http" and "://", because single letters would almost
// never line up into a URL. Loose ":" and "/" also produce broken prefixes that must not match.
TEST(MarkdownScanners, BareUrlsAgreeWithThePattern) {
    // Word characters, combining marks and format characters decide the `\b` before "http".
    const std::vector<std::u16string> alphabet = {u"http", u"https", u"://", u"://", u":", u"/", u"<", u">", u" ", u"a",
                                                  u"_", u"\u0301", u"\u200b", u"\u200d", u"字", u"\u3000", u"\u00a0",
                                                  u".", u"h", u"\U0001D41A", u"\u0085", u"\t", u"-"};
    std::mt19937 rng(17);
    for (int round = 0; round < 6000; ++round) {
        std::u16string text = randomText(rng, alphabet, 30);
        int32_t n = static_cast<int32_t>(text.size());
        std::uniform_int_distribution<int32_t> cut(0, n / 4);
        int32_t begin = cut(rng), end = n - cut(rng);
        if (end < begin) end = begin;
        auto expected = byPattern(rx::autolink, U(text), begin, end).whole;
        std::vector<MDRange> actual;
        scan::appendAutolinks(text.data(), begin, end, actual);
        ASSERT_EQ(actual, expected) << utf8(text) << " [" << begin << "," << end << ")";
    }
}

// `\s` is spelled out as a list of code points; the list must stay the property.
TEST(MarkdownScanners, SpaceClassIsTheWhiteSpaceProperty) {
    // Every code point up to the last one is tried, surrogates included, so an entry missing from
    // the list shows up as well as one too many.
    for (UChar32 c = 0; c <= 0x10ffff; ++c)
        ASSERT_EQ(mdchars::isRegexSpace(c), static_cast<bool>(u_hasBinaryProperty(c, UCHAR_WHITE_SPACE))) << c;
}

}  // namespace
}  // namespace note
