#include "NoteKit/MarkdownScanners.h"

#include "NoteKit/MarkdownChars.h"

#include <algorithm>
#include <limits>
#include <string_view>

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

// The first position at or after a point that satisfies a test, remembered: the scanners ask
// with points that never go back, so every unit is looked at once in all.
struct NextPosition {
    std::int32_t askedFrom = none;
    std::int32_t found = none;

    template <class Pred>
    std::int32_t operator()(std::int32_t i, std::int32_t end, Pred is) {
        if (i >= end) return none;
        if (askedFrom <= i && found >= i) return found;
        std::int32_t j = i;
        while (j < end && !is(j)) ++j;
        askedFrom = i;
        found = j < end ? j : none;
        return found;
    }
};

// Scratch lists kept per thread, so that a line costs no allocation once they have grown.
struct EmphasisScratch {
    std::vector<std::int32_t> closers[2];
};

EmphasisScratch& emphasisScratch() {
    thread_local EmphasisScratch scratch;
    return scratch;
}

}  // namespace

std::vector<MDRange> findEmphasis(Emphasis pattern, const char16_t* text, std::int32_t begin, std::int32_t end) {
    std::vector<std::int32_t> delimiters, stops;
    for (std::int32_t i = begin; i < end; ++i) {
        const char16_t c = text[i];
        if (c == '*' || c == '_' || c == '~') delimiters.push_back(i);
        else if (isDotExcluded(c)) stops.push_back(i);
    }
    std::vector<MDRange> found;
    appendEmphasis(pattern, text, begin, end, delimiters, stops, found);
    return found;
}

void appendEmphasis(Emphasis pattern, const char16_t* text, std::int32_t begin, std::int32_t end,
                    const std::vector<std::int32_t>& delimiters, const std::vector<std::int32_t>& stops,
                    std::vector<MDRange>& found) {
    if (end - begin < 3 || delimiters.empty()) return;
    const Rule rule = ruleFor(pattern);
    auto isCandidate = [&](std::int32_t p) {
        return p >= begin && p < end && (text[p] == rule.alternatives[0].ch || (rule.count > 1 && text[p] == rule.alternatives[1].ch));
    };
    // Only delimiter characters can open or close, and only the units `.` refuses can break a
    // body, so sorted position lists say everything the search needs.
    auto& closers = emphasisScratch().closers;
    for (int a = 0; a < rule.count; ++a) closers[a].clear();
    for (std::int32_t p : delimiters)
        if (isCandidate(p))
            for (int a = 0; a < rule.count; ++a)
                if (text[p] == rule.alternatives[a].ch && closerAt(text, p, begin, end, rule.alternatives[a])) closers[a].push_back(p);
    if (closers[0].empty() && (rule.count < 2 || closers[1].empty())) return;

    // Openers come in order, so the first closer after each and the first stop after each
    // only ever move forward.
    std::size_t nextCloser[2] = {0, 0};
    std::size_t nextStop = 0;
    std::int32_t from = begin;  // where the search goes on after a match
    for (std::int32_t s : delimiters) {
        if (s < from || !isCandidate(s)) continue;
        for (int a = 0; a < rule.count; ++a) {
            const Alternative& alt = rule.alternatives[a];
            if (text[s] != alt.ch || !openerAt(text, s, begin, end, alt)) continue;
            // The body is at least one code point; closers start with an ASCII delimiter, so
            // the first candidate is one unit after the opening run.
            const auto& list = closers[a];
            std::size_t& c = nextCloser[a];
            while (c < list.size() && list[c] < s + alt.d + 1) ++c;
            if (c == list.size()) break;
            // A masked stop stays masked for the whole pass, so passing it over is final.
            while (nextStop < stops.size() && (stops[nextStop] < s + alt.d || !isDotExcluded(text[stops[nextStop]]))) ++nextStop;
            if (nextStop < stops.size() && stops[nextStop] < list[c]) break;
            found.push_back({s, list[c] + alt.d - s});
            from = list[c] + alt.d;
            break;
        }
    }
}

std::vector<LinkMatch> findLinks(const char16_t* text, std::int32_t begin, std::int32_t end) {
    std::vector<LinkMatch> found;
    appendLinks(text, begin, end, found);
    return found;
}

void appendLinks(const char16_t* text, std::int32_t begin, std::int32_t end, std::vector<LinkMatch>& found) {
    auto isSpace = [&](std::int32_t i) { return isRegexSpace(text[i]); };  // every \s is in the BMP
    NextPosition nextLabelEnd, nextTargetEnd, nextNonSpace, nextQuote;

    // What follows the label's "]": "(" target [blanks "title"] ")". Only the first "]" after
    // an opening bracket can close its label, so the answer depends on that "]" alone.
    auto tail = [&](std::int32_t labelStart, LinkMatch& match) {
        std::int32_t j = nextLabelEnd(labelStart, end, [&](std::int32_t i) { return text[i] == ']' || text[i] == '\n'; });
        if (j == none || j == labelStart || text[j] != ']') return false;
        if (j + 1 >= end || text[j + 1] != '(') return false;
        std::int32_t t = j + 2;
        std::int32_t k = nextTargetEnd(t, end, [&](std::int32_t i) { return text[i] == ')' || isSpace(i); });
        if (k == none) k = end;
        if (k == t || k >= end) return false;
        std::int32_t close;
        if (text[k] == ')') {
            close = k;
        } else {
            std::int32_t q = nextNonSpace(k, end, [&](std::int32_t i) { return !isSpace(i); });
            if (q == none || text[q] != '"') return false;
            std::int32_t r = nextQuote(q + 1, end, [&](std::int32_t i) { return text[i] == '"'; });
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
        // Every match starts with "[" or "!["; the units between cannot start one.
        while (s < end && text[s] != '[' && text[s] != '!') ++s;
        if (s >= end) break;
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
}

namespace {

// ICU's `\b` before a word character: the nearest code point before `pos` that is neither a
// combining mark (Grapheme_Extend) nor a format character decides; none counts as a non-word.
bool isWordBoundaryBefore(const char16_t* text, std::int32_t pos, std::int32_t begin) {
    while (pos > begin) {
        UChar32 c = codePointBefore(text, pos, begin);
        pos -= U16_LENGTH(c);
        if (c < 0x80) return !isRegexWord(c);
        if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR) continue;
        return !isRegexWord(c);
    }
    return true;
}

bool matchesAt(const char16_t* text, std::int32_t at, std::int32_t begin, std::int32_t end, std::u16string_view word) {
    if (at < begin || end - at < static_cast<std::int32_t>(word.size())) return false;
    return std::equal(word.begin(), word.end(), text + at);
}

}  // namespace

// `<?\bhttps?://[^\s<>]+>?`: every match holds "://" right after "http" or "https", so the
// scan looks for "://" and checks what stands around it.
void appendAutolinks(const char16_t* text, std::int32_t begin, std::int32_t end, std::vector<MDRange>& found) {
    std::int32_t from = begin;  // the end of the last match
    for (std::int32_t q = begin; q + 3 <= end; ++q) {
        if (text[q] != ':' || text[q + 1] != '/' || text[q + 2] != '/') continue;
        std::int32_t h = matchesAt(text, q - 5, begin, end, u"https") ? q - 5
                        : matchesAt(text, q - 4, begin, end, u"http") ? q - 4 : -1;
        if (h < from || !isWordBoundaryBefore(text, h, begin)) continue;
        std::int32_t e = q + 3;
        while (e < end && text[e] != '<' && text[e] != '>' && !isRegexSpace(text[e])) ++e;
        if (e == q + 3) continue;
        if (e < end && text[e] == '>') ++e;
        const std::int32_t s = h > begin && text[h - 1] == '<' ? h - 1 : h;
        found.push_back({s, e - s});
        from = e;
        q = e - 1;
    }
}

}  // namespace note::MarkdownScanners
