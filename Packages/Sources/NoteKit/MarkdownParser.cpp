#include "NoteKit/MarkdownParser.h"

#include "NoteKit/MarkdownChars.h"
#include "NoteKit/MarkdownRegex.h"

namespace note::MarkdownParser {
namespace {

using namespace note::mdchars;
namespace rx = note::MarkdownRegex;
using Case = MDLineKind::Case;

struct Groups {
    const icu::RegexMatcher& m;
    std::int32_t start(int g) const { UErrorCode s = U_ZERO_ERROR; return m.start(g, s); }
    std::int32_t end(int g) const { UErrorCode s = U_ZERO_ERROR; return m.end(g, s); }
    std::int32_t length(int g) const { return end(g) - start(g); }
};

bool lookingAt(icu::RegexMatcher& m) {
    UErrorCode status = U_ZERO_ERROR;
    return m.lookingAt(status) && U_SUCCESS(status);
}

MDSpan marker(std::int32_t location, std::int32_t length) {
    return {{location, length}, MDSpanKind::simple(MDSpanKind::Case::marker)};
}

// Trims tab and the space separators from both ends.
std::u16string trimmedHorizontal(const char16_t* u, std::int32_t from, std::int32_t to) {
    while (from < to && isHorizontalSpace(codePointAt(u, from, to))) from += U16_LENGTH(codePointAt(u, from, to));
    while (to > from && isHorizontalSpace(codePointBefore(u, to, from))) to -= U16_LENGTH(codePointBefore(u, to, from));
    return std::u16string(u + from, u + to);
}

bool isBlank(const char16_t* u, std::int32_t length) {
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = codePointAt(u, i, length);
        if (!isHorizontalSpace(c)) return false;
        i += U16_LENGTH(c);
    }
    return true;
}

bool checkedBox(const char16_t* u, std::int32_t box) { return (u[box + 1] | 0x20) == 'x'; }

LineResult parseInCode(const icu::UnicodeString& line, const MDFence& fenceIn) {
    const char16_t* u = line.getBuffer();
    const std::int32_t length = line.length();
    UChar32 first = -1;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = codePointAt(u, i, length);
        if (!isRegexSpace(c)) { first = c; break; }
        i += U16_LENGTH(c);
    }
    if (first == fenceIn.fenceChar) {
        auto& m = rx::matcher(rx::fence, line);
        if (lookingAt(m)) {
            Groups g{m};
            if (u[g.start(2)] == fenceIn.fenceChar && g.length(2) >= fenceIn.count &&
                trimmedHorizontal(u, g.start(3), g.end(3)).empty())
                return {MDLineKind::simple(Case::fenceClose), {marker(0, length)}, std::nullopt};
        }
    }
    return {MDLineKind::simple(Case::code), {}, fenceIn};
}

}  // namespace

std::int32_t indentLevel(const icu::UnicodeString& leading) {
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < leading.length();) {
        UChar32 c = leading.char32At(i);
        width += c == '\t' ? 4 : 1;
        i += U16_LENGTH(c);
    }
    return width / 2;
}

LineResult parse(const char16_t* units, std::int32_t length, const std::optional<MDFence>& fenceIn) {
    // A read-only alias: classifying a line never copies it.
    const icu::UnicodeString line(false, units, length);
    return parse(line, fenceIn);
}

namespace {

// Classifies a line outside code blocks, appending its spans to `spans`.
LineResult classify(const icu::UnicodeString& line, std::vector<MDSpan>& spans) {

    const char16_t* u = line.getBuffer();
    const std::int32_t length = line.length();
    LineResult result{MDLineKind::simple(Case::blank), {}, std::nullopt};
    if (length == 0 || isBlank(u, length)) return result;

    // Every block pattern needs a particular first character after its leading blanks; testing
    // that character first keeps plain prose away from the regular-expression engine.
    UChar32 first = -1;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = codePointAt(u, i, length);
        if (!isRegexSpace(c)) { first = c; break; }
        i += U16_LENGTH(c);
    }

    if (first == '`' || first == '~') {
        auto& m = rx::matcher(rx::fence, line);
        if (lookingAt(m)) {
            Groups g{m};
            char16_t fenceChar = u[g.start(2)];
            std::u16string info = trimmedHorizontal(u, g.start(3), g.end(3));
            if (!(fenceChar == u'`' && info.find(u'`') != std::u16string::npos)) {
                result.kind = MDLineKind::fenceOpen(std::move(info));
                spans.push_back(marker(0, length));
                result.fenceOut = MDFence{fenceChar, g.length(2)};
                return result;
            }
        }
    }

    if (first == '-' || first == '*' || first == '_') {
        if (lookingAt(rx::matcher(rx::hr, line))) {
            result.kind = MDLineKind::simple(Case::hr);
            spans.push_back(marker(0, length));
            return result;
        }
    }

    if (first == '#') {
        auto& m = rx::matcher(rx::heading, line);
        if (lookingAt(m)) {
            Groups g{m};
            std::int32_t level = g.length(2);
            std::int32_t p = g.end(3);
            spans.push_back(marker(0, p));
            std::int32_t contentEnd = length;
            // Searched in the text after the prefix only, so no look-around sees the prefix.
            const icu::UnicodeString rest(false, u + p, length - p);
            auto& closing = rx::matcher(rx::closingHashes, rest);
            UErrorCode status = U_ZERO_ERROR;
            if (closing.find(status) && U_SUCCESS(status)) {
                Groups c{closing};
                spans.push_back(marker(p + c.start(0), c.length(0)));
                contentEnd = p + c.start(0);
            }
            if (contentEnd > p) appendInlineSpans(line, {p, contentEnd - p}, spans);
            result.kind = MDLineKind::heading(level);
            return result;
        }
    }

    if (first == '>') {
        auto& m = rx::matcher(rx::quote, line);
        if (lookingAt(m)) {
            std::int32_t end = Groups{m}.end(0);
            std::int32_t depth = 0;
            for (std::int32_t i = 0; i < end; ++i) depth += u[i] == '>';
            spans.push_back(marker(0, end));
            appendInlineSpans(line, {end, length - end}, spans);
            result.kind = MDLineKind::quote(depth);
            return result;
        }
    }

    if (first == '-' || first == '*' || first == '+') {
        auto& m = rx::matcher(rx::bullet, line);
        if (lookingAt(m)) {
            Groups g{m};
            std::int32_t indent = indentLevel(icu::UnicodeString(line, g.start(1), g.length(1)));
            std::int32_t end = g.end(0);
            std::int32_t box = g.start(4);
            if (box < 0) {
                spans.push_back({{g.start(2), 1}, MDSpanKind::simple(MDSpanKind::Case::bullet)});
                appendInlineSpans(line, {end, length - end}, spans);
                result.kind = MDLineKind::bullet(indent, false, false);
            } else {
                bool checked = checkedBox(u, box);
                spans.push_back(marker(g.start(2), box - g.start(2)));
                spans.push_back({{box, 3}, MDSpanKind::checkbox(checked)});
                appendInlineSpans(line, {g.end(4), length - g.end(4)}, spans);
                result.kind = MDLineKind::bullet(indent, true, checked);
            }
            return result;
        }
    }

    if (first >= 0 && u_isdigit(first)) {
        auto& m = rx::matcher(rx::ordered, line);
        if (lookingAt(m)) {
            Groups g{m};
            std::int32_t indent = indentLevel(icu::UnicodeString(line, g.start(1), g.length(1)));
            // Only ASCII digits read as a number; other decimal digits count as 1.
            std::int32_t number = 0;
            for (std::int32_t i = g.start(2); i < g.end(2) && number >= 0; ++i)
                number = (u[i] >= '0' && u[i] <= '9') ? number * 10 + (u[i] - '0') : -1;
            if (number < 0) number = 1;
            spans.push_back({{g.start(2), g.end(3) - g.start(2)}, MDSpanKind::simple(MDSpanKind::Case::number)});
            std::int32_t contentStart = g.end(0);
            std::int32_t box = g.start(5);
            bool checked = false;
            if (box >= 0) {
                checked = checkedBox(u, box);
                spans.push_back({{box, 3}, MDSpanKind::checkbox(checked)});
                contentStart = g.end(5);
            }
            appendInlineSpans(line, {contentStart, length - contentStart}, spans);
            result.kind = MDLineKind::ordered(indent, number, box >= 0, checked);
            return result;
        }
    }

    if (first == '!') {
        auto& m = rx::matcher(rx::imageLine, line);
        if (lookingAt(m)) {
            Groups g{m};
            std::int32_t a = g.start(2), b = g.end(2);
            std::u16string src(u + g.start(3), u + g.end(3));
            spans.push_back(marker(0, a));
            spans.push_back({{a, b - a}, MDSpanKind::link(src)});
            spans.push_back(marker(b, length - b));
            result.kind = MDLineKind::image(std::u16string(u + a, u + b), std::move(src));
            return result;
        }
    }

    result.kind = MDLineKind::simple(Case::paragraph);
    appendInlineSpans(line, {0, length}, spans);
    return result;
}

}  // namespace

LineResult parse(const icu::UnicodeString& line, const std::optional<MDFence>& fenceIn) {
    if (fenceIn) return parseInCode(line, *fenceIn);
    // The spans grow in a buffer kept per thread; the line keeps an exact copy, so a long
    // note holds no spare capacity and a line costs one allocation at most.
    thread_local std::vector<MDSpan> spans;
    spans.clear();
    LineResult result = classify(line, spans);
    result.spans.assign(std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
    return result;
}

}  // namespace note::MarkdownParser
