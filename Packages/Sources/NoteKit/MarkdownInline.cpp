// Inline spans: a fixed sequence of passes over one line's content. Each pass may claim
// positions ("taken", seen by the link passes) and mask characters (U+0001, seen by the
// emphasis passes) so that later passes cannot reuse them as syntax.
#include "NoteKit/MarkdownChars.h"
#include "NoteKit/MarkdownParser.h"
#include "NoteKit/MarkdownRegex.h"
#include "NoteKit/MarkdownScanners.h"

#include <unordered_map>

namespace note::MarkdownParser {
namespace {

using SpanCase = MDSpanKind::Case;
namespace scan = note::MarkdownScanners;

constexpr char16_t maskUnit = 0x0001;  // neither white space nor a word character

struct InlineState {
    const char16_t* text;
    std::int32_t begin, end;
    std::vector<MDSpan>& spans;
    std::u16string mask;
    std::vector<bool> taken;

    void add(std::int32_t location, std::int32_t length, MDSpanKind kind) { spans.push_back({{location, length}, std::move(kind)}); }
    void marker(std::int32_t location, std::int32_t length) { add(location, length, MDSpanKind::simple(SpanCase::marker)); }
    void maskRange(std::int32_t from, std::int32_t to) {
        for (std::int32_t i = from; i < to; ++i) mask[i] = maskUnit;
    }
    void takeAndMask(std::int32_t from, std::int32_t to) {
        for (std::int32_t i = from; i < to; ++i) taken[i] = true;
        maskRange(from, to);
    }
    bool touchesTaken(std::int32_t from, std::int32_t to) const {
        for (std::int32_t i = from; i < to; ++i)
            if (taken[i]) return true;
        return false;
    }
};

struct Backticks {
    std::int32_t start, length;
};

void codePass(InlineState& st) {
    std::vector<Backticks> runs;
    for (std::int32_t i = st.begin; i < st.end;) {
        if (st.text[i] != '`') { ++i; continue; }
        std::int32_t j = i;
        while (j < st.end && st.text[j] == '`') ++j;
        runs.push_back({i, j - i});
        i = j;
    }
    // A closing run has exactly the opener's length; remembering the next run of each length
    // makes the search for it O(1) instead of a rescan of the rest of the line.
    std::vector<std::size_t> nextSame(runs.size(), runs.size());
    std::unordered_map<std::int32_t, std::size_t> seen;
    for (std::size_t r = runs.size(); r-- > 0;) {
        auto it = seen.find(runs[r].length);
        if (it != seen.end()) nextSame[r] = it->second;
        seen[runs[r].length] = r;
    }
    for (std::size_t r = 0; r < runs.size();) {
        auto [o, n] = runs[r];
        if (o + n >= st.end) break;
        std::size_t closing = nextSame[r];
        if (closing == runs.size()) { ++r; continue; }
        std::int32_t c = runs[closing].start;
        st.marker(o, n);
        st.add(o + n, c - o - n, MDSpanKind::simple(SpanCase::code));
        st.marker(c, n);
        st.takeAndMask(o, c + n);
        r = closing + 1;
    }
}

void linkPass(InlineState& st) {
    for (const auto& match : scan::findLinks(st.text, st.begin, st.end)) {
        auto [s, len] = match.whole;
        if (st.touchesTaken(s, s + len)) continue;
        std::int32_t a = match.label.location, b = match.label.end(), e = s + len;
        st.marker(s, a - s);
        st.add(a, b - a, MDSpanKind::link(std::u16string(st.text + match.target.location, st.text + match.target.end())));
        st.marker(b, e - b);
        st.takeAndMask(b, e);
        st.maskRange(s, a);
        // An image's alt text is no place for emphasis or URLs; a link's label is.
        if (match.image) st.takeAndMask(a, b);
    }
}

bool trailingPunctuation(char16_t c) {
    static constexpr char16_t set[] = u".,;:!?。，；：！？)）\"'>";
    for (char16_t p : set)
        if (p != 0 && p == c) return true;
    return false;
}

void autolinkPass(InlineState& st) {
    // The content alone is the matcher's text: ICU's look-behind (here `\b`) would see before
    // a region's start, and nothing outside the content may decide a match.
    const icu::UnicodeString content(false, st.text + st.begin, st.end - st.begin);
    auto& m = note::MarkdownRegex::matcher(note::MarkdownRegex::autolink, content);
    UErrorCode status = U_ZERO_ERROR;
    std::vector<MDRange> matches;
    while (m.find(status) && U_SUCCESS(status)) {
        std::int32_t s = m.start(status);
        matches.push_back({st.begin + s, m.end(status) - s});
    }
    for (auto [s, len] : matches) {
        if (st.touchesTaken(s, s + len)) continue;
        std::int32_t urlStart = s, urlLength = len;
        if (st.text[s] == '<') {
            st.marker(s, 1);
            urlStart = s + 1;
            urlLength = len - 1;
            if (urlLength > 0 && st.text[urlStart + urlLength - 1] == '>') {
                st.marker(urlStart + urlLength - 1, 1);
                --urlLength;
            }
        } else {
            while (urlLength > 0) {
                char16_t last = st.text[urlStart + urlLength - 1];
                if (U16_IS_SURROGATE(last) || !trailingPunctuation(last)) break;
                --urlLength;
            }
            if (urlLength == 0) continue;
        }
        if (urlLength < 9) continue;
        st.add(urlStart, urlLength, MDSpanKind::link(std::u16string(st.text + urlStart, st.text + urlStart + urlLength)));
        st.takeAndMask(s, s + len);
    }
}

void emphasisPasses(InlineState& st, bool star, bool underscore, bool tilde) {
    struct Pass {
        scan::Emphasis pattern;
        std::int32_t d;
        SpanCase kinds[2];
        int kindCount;
    };
    static constexpr Pass passes[] = {
        {scan::Emphasis::boldItalic, 3, {SpanCase::bold, SpanCase::italic}, 2},
        {scan::Emphasis::bold, 2, {SpanCase::bold}, 1},
        {scan::Emphasis::strike, 2, {SpanCase::strike}, 1},
        {scan::Emphasis::italicStar, 1, {SpanCase::italic}, 1},
        {scan::Emphasis::italicUnderscore, 1, {SpanCase::italic}, 1},
    };
    for (const Pass& pass : passes) {
        // A pass whose delimiter is not in the content cannot match.
        const bool possible = pass.pattern == scan::Emphasis::strike             ? tilde
                              : pass.pattern == scan::Emphasis::italicUnderscore ? underscore
                              : pass.pattern == scan::Emphasis::bold             ? star || underscore
                                                                                 : star;
        if (!possible) continue;
        // Matches are collected on the mask as it stands before this pass.
        for (auto [s, len] : scan::findEmphasis(pass.pattern, st.mask.data(), st.begin, st.end)) {
            const std::int32_t d = pass.d;
            if (len <= 2 * d) continue;
            st.marker(s, d);
            st.marker(s + len - d, d);
            for (int k = 0; k < pass.kindCount; ++k) st.add(s + d, len - 2 * d, MDSpanKind::simple(pass.kinds[k]));
            st.maskRange(s, s + d);
            st.maskRange(s + len - d, s + len);
        }
    }
}

}  // namespace

void appendInlineSpans(const icu::UnicodeString& line, MDRange range, std::vector<MDSpan>& spans) {
    if (range.length <= 0 || range.location < 0 || range.end() > line.length()) return;
    const char16_t* text = line.getBuffer();
    bool backtick = false, open = false, close = false, scheme = false, star = false, underscore = false, tilde = false;
    for (std::int32_t i = range.location; i < range.end(); ++i) {
        switch (text[i]) {
            case '`': backtick = true; break;
            case '[': open = true; break;
            case ']': close = true; break;
            case ':': scheme = scheme || (i + 2 < range.end() && text[i + 1] == '/' && text[i + 2] == '/'); break;
            case '*': star = true; break;
            case '_': underscore = true; break;
            case '~': tilde = true; break;
            default: break;
        }
    }
    const bool emphasis = star || underscore || tilde;
    if (!backtick && !(open && close) && !scheme && !emphasis) return;

    InlineState st{text, range.location, range.end(), spans, std::u16string(text, text + line.length()),
                   std::vector<bool>(static_cast<std::size_t>(line.length()), false)};
    if (backtick) codePass(st);
    if (open && close) linkPass(st);
    if (scheme) autolinkPass(st);
    if (emphasis) emphasisPasses(st, star, underscore, tilde);
}

std::vector<MDSpan> inlineSpans(const icu::UnicodeString& line, MDRange range) {
    std::vector<MDSpan> spans;
    appendInlineSpans(line, range, spans);
    return spans;
}

}  // namespace note::MarkdownParser
