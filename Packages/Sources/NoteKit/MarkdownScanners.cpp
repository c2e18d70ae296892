#include "NoteKit/MarkdownScanners.h"

#include "NoteKit/MarkdownChars.h"

#include <algorithm>
#include <limits>

namespace note::MarkdownScanners {
namespace {

using namespace note::mdchars;

constexpr std::int32_t none = std::numeric_limits<std::int32_t>::max();

// The sets used by the look-arounds of the emphasis patterns.
enum class Set { empty, star, starBackslash, wordUnderscore, wordUnderscoreBackslash, notSpace, notSpaceStar, notSpaceUnderscore };

bool contains(Set set, UChar32 c) {
    switch (set) {
        case Set::empty: return false;
        case Set::star: return c == '*';
        case Set::starBackslash: return c == '*' || c == '\\';
        case Set::wordUnderscore: return c == '_' || isRegexWord(c);
        case Set::wordUnderscoreBackslash: return c == '_' || c == '\\' || isRegexWord(c);
        case Set::notSpace: return !isRegexSpace(c);
        case Set::notSpaceStar: return c != '*' && !isRegexSpace(c);
        case Set::notSpaceUnderscore: return c != '_' && !isRegexSpace(c);
    }
    return false;
}

// (?<!notBefore) D (?=after) (.+?) (?<=beforeClose) D (?!notAfterClose), D = `d` times `ch`.
struct Alternative {
    char16_t ch;
    std::int32_t d;
    Set notBefore, after, beforeClose, notAfterClose;
};

struct Rule {
    Alternative alternatives[2];
    int count;
};

Rule ruleFor(Emphasis pattern) {
    switch (pattern) {
        case Emphasis::boldItalic:
            return {{{'*', 3, Set::starBackslash, Set::notSpace, Set::notSpace, Set::star}}, 1};
        case Emphasis::bold:
            return {{{'*', 2, Set::starBackslash, Set::notSpaceStar, Set::notSpaceStar, Set::star},
                     {'_', 2, Set::wordUnderscore, Set::notSpace, Set::notSpace, Set::wordUnderscore}}, 2};
        case Emphasis::strike:
            return {{{'~', 2, Set::empty, Set::notSpace, Set::notSpace, Set::empty}}, 1};
        case Emphasis::italicStar:
            return {{{'*', 1, Set::starBackslash, Set::notSpaceStar, Set::notSpaceStar, Set::star}}, 1};
        case Emphasis::italicUnderscore:
            return {{{'_', 1, Set::wordUnderscoreBackslash, Set::notSpaceUnderscore, Set::notSpaceUnderscore,
                      Set::wordUnderscore}}, 1};
    }
    return {{}, 0};
}

bool delimiterAt(const char16_t* text, std::int32_t pos, std::int32_t end, const Alternative& alt) {
    if (pos + alt.d > end) return false;
    for (std::int32_t i = 0; i < alt.d; ++i)
        if (text[pos + i] != alt.ch) return false;
    return true;
}

bool openerAt(const char16_t* text, std::int32_t s, std::int32_t begin, std::int32_t end, const Alternative& alt) {
    if (!delimiterAt(text, s, end, alt)) return false;
    UChar32 before = codePointBefore(text, s, begin);
    if (before >= 0 && contains(alt.notBefore, before)) return false;
    UChar32 after = codePointAt(text, s + alt.d, end);
    return after >= 0 && contains(alt.after, after);
}

bool closerAt(const char16_t* text, std::int32_t e, std::int32_t begin, std::int32_t end, const Alternative& alt) {
    if (!delimiterAt(text, e, end, alt)) return false;
    UChar32 before = codePointBefore(text, e, begin);
    if (before < 0 || !contains(alt.beforeClose, before)) return false;
    UChar32 after = codePointAt(text, e + alt.d, end);
    return after < 0 || !contains(alt.notAfterClose, after);
}

// next[i - begin] = the first position >= i that satisfies `is`, or `none`.
template <class Pred>
std::vector<std::int32_t> nextPositions(std::int32_t begin, std::int32_t end, Pred is) {
    std::vector<std::int32_t> next(static_cast<std::size_t>(end - begin) + 2, none);
    for (std::int32_t i = end - 1; i >= begin; --i)
        next[i - begin] = is(i) ? i : next[i - begin + 1];
    return next;
}

}  // namespace

std::vector<MDRange> findEmphasis(Emphasis pattern, const char16_t* text, std::int32_t begin, std::int32_t end) {
    std::vector<MDRange> found;
    if (end - begin < 3) return found;
    const Rule rule = ruleFor(pattern);
    // Only delimiter characters can open or close, and only the units `.` refuses can break a
    // body, so three sorted position lists say everything the search needs.
    std::vector<std::int32_t> candidates, closers[2], stops;
    for (std::int32_t i = begin; i < end; ++i) {
        const char16_t c = text[i];
        if (c == rule.alternatives[0].ch || (rule.count > 1 && c == rule.alternatives[1].ch)) candidates.push_back(i);
        else if (isDotExcluded(c)) stops.push_back(i);
    }
    if (candidates.empty()) return found;
    for (std::int32_t p : candidates)
        for (int a = 0; a < rule.count; ++a)
            if (text[p] == rule.alternatives[a].ch && closerAt(text, p, begin, end, rule.alternatives[a])) closers[a].push_back(p);

    std::int32_t from = begin;  // where the search goes on after a match
    for (std::int32_t s : candidates) {
        if (s < from) continue;
        for (int a = 0; a < rule.count; ++a) {
            const Alternative& alt = rule.alternatives[a];
            if (text[s] != alt.ch || !openerAt(text, s, begin, end, alt)) continue;
            // The body is at least one code point; closers start with an ASCII delimiter, so
            // the first candidate is one unit after the opening run.
            auto closer = std::lower_bound(closers[a].begin(), closers[a].end(), s + alt.d + 1);
            if (closer == closers[a].end()) break;
            auto stop = std::lower_bound(stops.begin(), stops.end(), s + alt.d);
            if (stop != stops.end() && *stop < *closer) break;
            found.push_back({s, *closer + alt.d - s});
            from = *closer + alt.d;
            break;
        }
    }
    return found;
}

std::vector<LinkMatch> findLinks(const char16_t* text, std::int32_t begin, std::int32_t end) {
    std::vector<LinkMatch> found;
    auto isSpace = [&](std::int32_t i) { return isRegexSpace(text[i]); };  // every \s is in the BMP
    auto nextLabelEnd = nextPositions(begin, end, [&](std::int32_t i) { return text[i] == ']' || text[i] == '\n'; });
    auto nextTargetEnd = nextPositions(begin, end, [&](std::int32_t i) { return text[i] == ')' || isSpace(i); });
    auto nextNonSpace = nextPositions(begin, end, [&](std::int32_t i) { return !isSpace(i); });
    auto nextQuote = nextPositions(begin, end, [&](std::int32_t i) { return text[i] == '"'; });
    auto at = [&](const std::vector<std::int32_t>& next, std::int32_t i) { return i >= end ? none : next[i - begin]; };

    // What follows the label's "]": "(" target [blanks "title"] ")". Only the first "]" after
    // an opening bracket can close its label, so the answer depends on that "]" alone.
    auto tail = [&](std::int32_t labelStart, LinkMatch& match) {
        std::int32_t j = at(nextLabelEnd, labelStart);
        if (j == none || j == labelStart || text[j] != ']') return false;
        if (j + 1 >= end || text[j + 1] != '(') return false;
        std::int32_t t = j + 2;
        std::int32_t k = at(nextTargetEnd, t);
        if (k == none) k = end;
        if (k == t || k >= end) return false;
        std::int32_t close;
        if (text[k] == ')') {
            close = k;
        } else {
            std::int32_t q = at(nextNonSpace, k);
            if (q == none || text[q] != '"') return false;
            std::int32_t r = at(nextQuote, q + 1);
            if (r == none || r + 1 >= end || text[r + 1] != ')') return false;
            close = r + 1;
        }
        match.label = {labelStart, j - labelStart};
        match.target = {t, k - t};
        match.whole.length = close + 1 - match.whole.location;
        return true;
    };

    std::int32_t s = begin;
    while (s < end) {
        LinkMatch match;
        match.whole.location = s;
        if (text[s] == '!' && s + 1 < end && text[s + 1] == '[' && tail(s + 2, match)) {
            match.image = true;
        } else if (!(text[s] == '[' && tail(s + 1, match))) {
            ++s;
            continue;
        }
        s = match.whole.end();
        found.push_back(match);
    }
    return found;
}

}  // namespace note::MarkdownScanners
