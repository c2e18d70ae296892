/*
 * Matches Markdown block markers by walking UTF-16 units from the start of a line, without
 * building a regular expression. The public matchers share small helpers for leading space, runs
 * of blanks and the end-of-text test, and both list matchers finish in one common tail. Results
 * are ranges of location and length in units, or nullopt when the line does not fit. No state is
 * kept between calls.
 */
#include "NoteKit/MarkdownBlockScanners.h"

#include "NoteKit/MarkdownChars.h"

namespace note::MarkdownBlockScanners {
namespace {

using namespace note::mdchars;

bool isBlank(char16_t c) { return c == ' ' || c == '\t'; }

// `$` without the multi-line flag: the end of the text, or a line terminator (or "\r\n") that
// ends the text; the text starts at `begin`.
bool endsAt(const char16_t* u, std::int32_t p, std::int32_t begin, std::int32_t length) {
    if (p >= length) return true;
    // In "a\r\n" this refuses the position between "\r" and "\n"; the pair is accepted only from
    // its "\r", by the next test.
    if (p == length - 1) return isDotExcluded(u[p]) && !(u[p] == '\n' && p > begin && u[p - 1] == '\r');
    return p == length - 2 && u[p] == '\r' && u[p + 1] == '\n';
}

// `\s{0,3}` at the start: every `\s` is in the BMP, so units will do.
std::int32_t leadingSpaces(const char16_t* u, std::int32_t length) {
    std::int32_t i = 0;
    while (i < 3 && i < length && isRegexSpace(u[i])) ++i;
    return i;
}

std::int32_t skipBlanks(const char16_t* u, std::int32_t i, std::int32_t length) {
    while (i < length && isBlank(u[i])) ++i;
    return i;
}

// "([ \t]+|$)" at i: where it ends, or -1.
std::int32_t blanksOrEnd(const char16_t* u, std::int32_t i, std::int32_t length) {
    // Takes the whole run of blanks, so the returned end is where the content begins.
    if (i < length && isBlank(u[i])) return skipBlanks(u, i, length);
    return endsAt(u, i, 0, length) ? i : -1;
}

// "(\[[ xX]\](?:[ \t]+|$))?" at i.
std::optional<MDRange> taskBox(const char16_t* u, std::int32_t i, std::int32_t length) {
    // The length test comes first so that reading `u[i + 2]` stays inside the text.
    if (i + 3 > length || u[i] != '[' || u[i + 2] != ']') return std::nullopt;
    if (u[i + 1] != ' ' && u[i + 1] != 'x' && u[i + 1] != 'X') return std::nullopt;
    const std::int32_t end = blanksOrEnd(u, i + 3, length);
    if (end < 0) return std::nullopt;
    return MDRange{i, end - i};
}

// Needs `match.marker` to be set already. For "- [x] a" the marker ends at 1 and the blanks at 2,
// the box is {2, 4} and the match ends at 6. A failed box still leaves a valid item; a marker
// followed directly by text does not.
std::optional<ListItemMatch> listTail(const char16_t* u, std::int32_t length, ListItemMatch match) {
    const std::int32_t end = blanksOrEnd(u, match.marker.end(), length);
    if (end < 0) return std::nullopt;
    match.end = end;
    match.box = taskBox(u, end, length);
    if (match.box) match.end = match.box->end();
    return match;
}

}  // namespace

std::optional<FenceMatch> matchFence(const char16_t* u, std::int32_t length) {
    const std::int32_t i = leadingSpaces(u, length);
    // A fourth leading space is left unskipped and fails here, so such a line opens no fence.
    if (i >= length || (u[i] != '`' && u[i] != '~')) return std::nullopt;
    std::int32_t r = i;
    while (r < length && u[r] == u[i]) ++r;
    if (r - i < 3) return std::nullopt;
    // `.*` stops at the first unit it refuses; only there can `$` hold.
    std::int32_t x = r;
    while (x < length && !isDotExcluded(u[x])) ++x;
    if (!endsAt(u, x, 0, length)) return std::nullopt;
    // The info string keeps its surrounding blanks: "``` c" gives the run {0, 3} and the info {3,
    // 2}.
    return FenceMatch{{i, r - i}, {r, x - r}};
}

bool matchThematicBreak(const char16_t* u, std::int32_t length) {
    const std::int32_t k = leadingSpaces(u, length);
    if (k >= length || (u[k] != '-' && u[k] != '*' && u[k] != '_')) return false;
    const char16_t c = u[k];
    std::int32_t marks = 0, x = k + 1;
    for (; x < length && (u[x] == c || isBlank(u[x])); ++x) marks += u[x] == c;
    // `marks` leaves out the first mark, so two more make the required three: "- - -" passes and
    // "--" does not.
    return marks >= 2 && endsAt(u, x, 0, length);
}

std::optional<HeadingMatch> matchHeading(const char16_t* u, std::int32_t length) {
    const std::int32_t k = leadingSpaces(u, length);
    std::int32_t h = k;
    while (h < length && u[h] == '#') ++h;
    // Seven hashes are no heading at all, not a heading of level six with a hash in its text.
    if (h == k || h - k > 6) return std::nullopt;
    const std::int32_t end = blanksOrEnd(u, h, length);
    if (end < 0) return std::nullopt;
    return HeadingMatch{{k, h - k}, end};
}

std::optional<MDRange> findClosingHashes(const char16_t* u, std::int32_t from, std::int32_t length) {
    for (std::int32_t s = from; s < length; ++s) {
        // Only the start of a run of blanks can start a match.
        if (!isBlank(u[s]) || (s > from && isBlank(u[s - 1]))) continue;
        const std::int32_t b = skipBlanks(u, s, length);
        if (b >= length || u[b] != '#') continue;
        std::int32_t h = b;
        while (h < length && u[h] == '#') ++h;
        const std::int32_t e = skipBlanks(u, h, length);
        // Hashes in mid-text fail here and the search goes on: "a ## b ##" rejects the run at 1
        // and returns {6, 3}.
        if (endsAt(u, e, from, length)) return MDRange{s, e - s};
    }
    return std::nullopt;
}

std::optional<std::int32_t> matchQuotePrefix(const char16_t* u, std::int32_t length) {
    std::int32_t q = 0;
    for (;;) {
        std::int32_t k = 0;
        while (k < 3 && q + k < length && isRegexSpace(u[q + k])) ++k;
        // Spaces counted in `k` are consumed only if a `>` follows, so the indentation of the
        // quoted text stays in the content.
        if (q + k >= length || u[q + k] != '>') break;
        q += k + 1;
        // One blank at most belongs to the marker: "> > a" ends at 4, but ">  a" ends at 2.
        if (q < length && isBlank(u[q])) ++q;
    }
    if (q == 0) return std::nullopt;
    return q;
}

// A line such as "- - -" matches here as well as in matchThematicBreak, so the caller's order of
// tests decides which it is.
std::optional<ListItemMatch> matchBullet(const char16_t* u, std::int32_t length) {
    const std::int32_t i = skipBlanks(u, 0, length);
    if (i >= length || (u[i] != '-' && u[i] != '*' && u[i] != '+')) return std::nullopt;
    ListItemMatch match;
    match.indent = {0, i};
    match.marker = {i, 1};
    return listTail(u, length, match);
}

std::optional<ListItemMatch> matchOrdered(const char16_t* u, std::int32_t length) {
    const std::int32_t i = skipBlanks(u, 0, length);
    // `\d` is any decimal digit, some of them outside the BMP.
    std::int32_t d = i, count = 0;
    // Nine digits at most: in "1234567890." the scan stops before the 0, which is no delimiter,
    // and the line is refused.
    while (d < length && count < 9) {
        const UChar32 c = codePointAt(u, d, length);
        if (!u_isdigit(c)) break;
        // A digit outside the BMP advances two units but counts as one digit.
        d += U16_LENGTH(c);
        ++count;
    }
    if (count == 0 || d >= length || (u[d] != '.' && u[d] != ')')) return std::nullopt;
    ListItemMatch match;
    match.indent = {0, i};
    match.digits = {i, d - i};
    match.marker = {i, d + 1 - i};
    return listTail(u, length, match);
}

}  // namespace note::MarkdownBlockScanners
