// Inline spans: a fixed sequence of passes over one line's content. Each pass may claim
// positions ("taken", seen by the link passes) and mask characters (U+0001, seen by the
// emphasis passes) so that later passes cannot reuse them as syntax.
#include "NoteKit/MarkdownChars.h"
#include "NoteKit/MarkdownParser.h"
#include "NoteKit/MarkdownScanners.h"

#include <unordered_map>

namespace note::MarkdownParser {
namespace {

using SpanCase = MDSpanKind::Case;
namespace scan = note::MarkdownScanners;

constexpr char16_t maskUnit = 0x0001;  // neither white space nor a word character

struct Backticks {
    std::int32_t start, length;
};

// Working buffers, kept per thread so that a line costs no allocation once they have grown.
struct Scratch {
    std::u16string mask;
    std::vector<std::uint8_t> taken;
    std::vector<std::int32_t> delimiters, stops;  // "*", "_", "~" and units `.` refuses
    std::vector<Backticks> runs;
    std::vector<std::size_t> nextSame;
    std::unordered_map<std::int32_t, std::size_t> seen;
    std::vector<scan::LinkMatch> links;
    std::vector<MDRange> ranges;
};

// Buffers for lines up to this many units stay allocated between lines.
constexpr std::size_t keptUnits = 1 << 16;

Scratch& scratch() {
    thread_local Scratch instance;
    return instance;
}

struct InlineState {
    const char16_t* text;
    std::int32_t begin, end;
    std::vector<MDSpan>& spans;
    Scratch& work;
    std::u16string& mask;
    std::vector<std::uint8_t>& taken;

    void add(std::int32_t location, std::int32_t length, MDSpanKind kind) { spans.push_back({{location, length}, std::move(kind)}); }
    void add(std::int32_t location, std::int32_t length, SpanCase kind) { spans.push_back({{location, length}, MDSpanKind::simple(kind)}); }
    void marker(std::int32_t location, std::int32_t length) { add(location, length, SpanCase::marker); }
    void maskRange(std::int32_t from, std::int32_t to) {
        for (std::int32_t i = from; i < to; ++i) mask[i] = maskUnit;
    }
    void takeAndMask(std::int32_t from, std::int32_t to) {
        for (std::int32_t i = from; i < to; ++i) taken[i] = 1;
        maskRange(from, to);
    }
    bool touchesTaken(std::int32_t from, std::int32_t to) const {
        for (std::int32_t i = from; i < to; ++i)
            if (taken[i]) return true;
        return false;
    }
};

void codePass(InlineState& st) {
    auto& runs = st.work.runs;
    runs.clear();
    for (std::int32_t i = st.begin; i < st.end;) {
        if (st.text[i] != '`') { ++i; continue; }
        std::int32_t j = i;
        while (j < st.end && st.text[j] == '`') ++j;
        runs.push_back({i, j - i});
        i = j;
    }
    // A closing run has exactly the opener's length; remembering the next run of each length
    // makes the search for it O(1) instead of a rescan of the rest of the line.
    auto& nextSame = st.work.nextSame;
    nextSame.assign(runs.size(), runs.size());
    auto& seen = st.work.seen;
    seen.clear();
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
        st.add(o + n, c - o - n, SpanCase::code);
        st.marker(c, n);
        st.takeAndMask(o, c + n);
        r = closing + 1;
    }
}

void linkPass(InlineState& st) {
    auto& links = st.work.links;
    links.clear();
    scan::appendLinks(st.text, st.begin, st.end, links);
    for (const auto& match : links) {
        auto [s, len] = match.whole;
        if (st.touchesTaken(s, s + len)) continue;
        std::int32_t a = match.label.location, b = match.label.end(), e = s + len;
        st.marker(s, a - s);
        st.add(a, b - a, MDSpanKind::link(std::u16string_view(st.text + match.target.location, match.target.length)));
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
    // Nothing outside the content may decide a match, not even the `\b` before "http".
    auto& matches = st.work.ranges;
    matches.clear();
    scan::appendAutolinks(st.text, st.begin, st.end, matches);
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
        st.add(urlStart, urlLength, MDSpanKind::link(std::u16string_view(st.text + urlStart, urlLength)));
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
        auto& matches = st.work.ranges;
        matches.clear();
        scan::appendEmphasis(pass.pattern, st.mask.data(), st.begin, st.end, st.work.delimiters, st.work.stops, matches);
        for (auto [s, len] : matches) {
            const std::int32_t d = pass.d;
            if (len <= 2 * d) continue;
            st.marker(s, d);
            st.marker(s + len - d, d);
            for (int k = 0; k < pass.kindCount; ++k) st.add(s + d, len - 2 * d, pass.kinds[k]);
            st.maskRange(s, s + d);
            st.maskRange(s + len - d, s + len);
        }
    }
}

}  // namespace

void appendInlineSpans(const icu::UnicodeString& line, MDRange range, std::vector<MDSpan>& spans) {
    if (range.length <= 0 || range.location < 0 || range.end() > line.length()) return;
    const char16_t* text = line.getBuffer();
    Scratch& work = scratch();
    work.delimiters.clear();
    work.stops.clear();
    bool backtick = false, open = false, close = false, scheme = false;
    for (std::int32_t i = range.location; i < range.end(); ++i) {
        const char16_t c = text[i];
        if (c > '~') {
            if (mdchars::isDotExcluded(c)) work.stops.push_back(i);
            continue;
        }
        switch (c) {
            case '`': backtick = true; break;
            case '[': open = true; break;
            case ']': close = true; break;
            case ':': scheme = scheme || (i + 2 < range.end() && text[i + 1] == '/' && text[i + 2] == '/'); break;
            case '*': case '_': case '~': work.delimiters.push_back(i); break;
            case 0x0a: case 0x0b: case 0x0c: case 0x0d: work.stops.push_back(i); break;
            default: break;
        }
    }
    const bool emphasis = !work.delimiters.empty();
    if (!backtick && !(open && close) && !scheme && !emphasis) return;

    bool star = false, underscore = false, tilde = false;
    for (std::int32_t p : work.delimiters) {
        star = star || text[p] == '*';
        underscore = underscore || text[p] == '_';
        tilde = tilde || text[p] == '~';
    }
    // Only the content range of the buffers is ever read; positions stay line-relative.
    const auto n = static_cast<std::size_t>(line.length());
    if (work.mask.size() < n) work.mask.resize(n);
    std::copy(text + range.location, text + range.end(), work.mask.begin() + range.location);
    if (work.taken.size() < n) work.taken.resize(n);
    std::fill(work.taken.begin() + range.location, work.taken.begin() + range.end(), 0);
    InlineState st{text, range.location, range.end(), spans, work, work.mask, work.taken};
    if (backtick) codePass(st);
    if (open && close) linkPass(st);
    if (scheme) autolinkPass(st);
    if (emphasis) emphasisPasses(st, star, underscore, tilde);
    // One huge line must not leave its buffers behind for the life of the thread.
    if (work.mask.size() > keptUnits) work = Scratch();
}

std::vector<MDSpan> inlineSpans(const icu::UnicodeString& line, MDRange range) {
    std::vector<MDSpan> spans;
    appendInlineSpans(line, range, spans);
    return spans;
}

}  // namespace note::MarkdownParser
