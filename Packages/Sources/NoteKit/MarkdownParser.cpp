/*
 * Turns one line of Markdown into a kind, a list of spans and the fence state for the line after
 * it. parse sends a line inside a code block to parseInCode and any other line to classify, which
 * tries the block forms in a fixed order, takes the first that matches and falls back to a
 * paragraph. Block syntax becomes marker, bullet, number or checkbox spans here, and the text left
 * over goes to appendInlineSpans. Positions are UTF-16 units counted from the start of the line.
 */
#include "NoteKit/MarkdownParser.h"

#include "NoteKit/MarkdownBlockScanners.h"
#include "NoteKit/MarkdownChars.h"
#include "NoteKit/MarkdownRegex.h"

namespace note::MarkdownParser {
namespace {

using namespace note::mdchars;
namespace rx = note::MarkdownRegex;
namespace block = note::MarkdownBlockScanners;
using Case = MDLineKind::Case;

// Group bounds of a matcher that has already matched. Error codes are dropped, and ICU gives -1
// for a group that took no part in the match.
struct Groups {
    const icu::RegexMatcher& m;
    std::int32_t start(int g) const { UErrorCode s = U_ZERO_ERROR; return m.start(g, s); }
    std::int32_t end(int g) const { UErrorCode s = U_ZERO_ERROR; return m.end(g, s); }
    std::int32_t length(int g) const { return end(g) - start(g); }
};

// The match must begin at the start of the input but need not reach its end. A matcher error
// counts as no match.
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

// An empty line counts as blank. The step is a whole code point, so a surrogate pair is not tested
// in halves.
bool isBlank(const char16_t* u, std::int32_t length) {
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = codePointAt(u, i, length);
        if (!isHorizontalSpace(c)) return false;
        i += U16_LENGTH(c);
    }
    return true;
}

// Setting bit 0x20 folds X onto x, so both count as checked, while a space in the box does not.
bool checkedBox(const char16_t* u, std::int32_t box) { return (u[box + 1] | 0x20) == 'x'; }

// Inside a code block a line is either the closing fence or code, so no other Markdown is
// recognised. Code passes fenceIn on as the state for the next line; a closing fence passes on
// none.
LineResult parseInCode(const icu::UnicodeString& line, const MDFence& fenceIn) {
    const char16_t* u = line.getBuffer();
    const std::int32_t length = line.length();
    UChar32 first = -1;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = codePointAt(u, i, length);
        if (!isRegexSpace(c)) { first = c; break; }
        i += U16_LENGTH(c);
    }
    // A cheap test that keeps ordinary code away from the fence matcher. On a line with nothing
    // but white space `first` is still -1 and equals no fence character.
    if (first == fenceIn.fenceChar) {
        if (auto fence = block::matchFence(u, length)) {
            // After an opener of four backticks, a run of three stays code and a run of five
            // closes. Text after the run, as in a fence with a language name, also keeps the line
            // code.
            if (u[fence->run.location] == fenceIn.fenceChar && fence->run.length >= fenceIn.count &&
                trimmedHorizontal(u, fence->info.location, fence->info.end()).empty())
                return {MDLineKind::simple(Case::fenceClose), {marker(0, length)}, std::nullopt};
        }
    }
    return {MDLineKind::simple(Case::code), {}, fenceIn};
}

}  // namespace

// A tab counts as four columns wherever it stands, any other character as one, and two columns
// make a level: one space gives 0, three spaces give 1, a tab gives 2.
std::int32_t indentLevel(const icu::UnicodeString& leading) {
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < leading.length();) {
        UChar32 c = leading.char32At(i);
        width += c == '\t' ? 4 : 1;
        i += U16_LENGTH(c);
    }
    return width / 2;
}

// The units need no terminator, but they must stay in place and unchanged during the call.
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
    // fenceOut starts empty and only an opening fence sets it, so after any other kind the next
    // line is again read outside code.
    LineResult result{MDLineKind::simple(Case::blank), {}, std::nullopt};
    if (length == 0 || isBlank(u, length)) return result;

    // Every block pattern needs a particular first character after its leading blanks; testing
    // that character first keeps plain prose away from the block matchers.
    UChar32 first = -1;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = codePointAt(u, i, length);
        if (!isRegexSpace(c)) { first = c; break; }
        i += U16_LENGTH(c);
    }

    if (first == '`' || first == '~') {
        if (auto fence = block::matchFence(u, length)) {
            char16_t fenceChar = u[fence->run.location];
            std::u16string info = trimmedHorizontal(u, fence->info.location, fence->info.end());
            // A backtick fence may not have backticks in its info text. A line such as ```x```
            // therefore drops through to the paragraph case, where the inline passes can read it
            // as a code span.
            if (!(fenceChar == u'`' && info.find(u'`') != std::u16string::npos)) {
                result.kind = MDLineKind::fenceOpen(std::move(info));
                spans.push_back(marker(0, length));
                result.fenceOut = MDFence{fenceChar, fence->run.length};
                return result;
            }
        }
    }

    // Has to be tried before bullets, because a line such as "- - -" also begins like a list item.
    // A line that is no break goes on to the bullet test.
    if (first == '-' || first == '*' || first == '_') {
        if (block::matchThematicBreak(u, length)) {
            result.kind = MDLineKind::simple(Case::hr);
            spans.push_back(marker(0, length));
            return result;
        }
    }

    if (first == '#') {
        if (auto heading = block::matchHeading(u, length)) {
            std::int32_t p = heading->end;
            spans.push_back(marker(0, p));
            std::int32_t contentEnd = length;
            // Searched in the text after the prefix only, so nothing in the prefix counts.
            if (auto closing = block::findClosingHashes(u, p, length)) {
                spans.push_back(marker(closing->location, closing->length));
                contentEnd = closing->location;
            }
            // The inline passes see only the text between the two markers. A heading with no text
            // gets its markers alone.
            if (contentEnd > p) appendInlineSpans(line, {p, contentEnd - p}, spans);
            result.kind = MDLineKind::heading(heading->hashes.length);
            return result;
        }
    }

    if (first == '>') {
        if (auto quoteEnd = block::matchQuotePrefix(u, length)) {
            std::int32_t end = *quoteEnd;
            std::int32_t depth = 0;
            // Each > in the prefix is one level, so "> > a" has depth 2; a > further along in the
            // text is not counted.
            for (std::int32_t i = 0; i < end; ++i) depth += u[i] == '>';
            spans.push_back(marker(0, end));
            // The rest gets inline spans only and is not classified again: "> # a" is a quote, not
            // a heading. When nothing follows the prefix the range is empty and adds no span.
            appendInlineSpans(line, {end, length - end}, spans);
            result.kind = MDLineKind::quote(depth);
            return result;
        }
    }

    if (first == '-' || first == '*' || first == '+') {
        if (auto item = block::matchBullet(u, length)) {
            std::int32_t indent = indentLevel(icu::UnicodeString(false, u, item->indent.length));
            if (!item->box) {
                spans.push_back({item->marker, MDSpanKind::simple(MDSpanKind::Case::bullet)});
                appendInlineSpans(line, {item->end, length - item->end}, spans);
                result.kind = MDLineKind::bullet(indent, false, false);
            } else {
                std::int32_t box = item->box->location;
                bool checked = checkedBox(u, box);
                // With a box, the list sign and the gap after it become a plain marker instead of
                // a bullet span: "- [x] a" gives a marker over units 0 to 1 and a checkbox over 2
                // to 4.
                spans.push_back(marker(item->marker.location, box - item->marker.location));
                spans.push_back({{box, 3}, MDSpanKind::checkbox(checked)});
                appendInlineSpans(line, {item->end, length - item->end}, spans);
                result.kind = MDLineKind::bullet(indent, true, checked);
            }
            return result;
        }
    }

    // The test for >= 0 keeps the "nothing found" value -1 out of u_isdigit, which also accepts
    // decimal digits outside ASCII.
    if (first >= 0 && u_isdigit(first)) {
        if (auto item = block::matchOrdered(u, length)) {
            std::int32_t indent = indentLevel(icu::UnicodeString(false, u, item->indent.length));
            // Only ASCII digits read as a number; other decimal digits count as 1.
            std::int32_t number = 0;
            for (std::int32_t i = item->digits.location; i < item->digits.end() && number >= 0; ++i)
                number = (u[i] >= '0' && u[i] <= '9') ? number * 10 + (u[i] - '0') : -1;
            // -1 is what the loop leaves when it meets a digit outside ASCII, even after ASCII
            // ones. A written 0 stays 0.
            if (number < 0) number = 1;
            spans.push_back({item->marker, MDSpanKind::simple(MDSpanKind::Case::number)});
            bool checked = false;
            // Unlike in a bullet item, the number keeps its own span beside the checkbox, so the
            // order remains visible.
            if (item->box) {
                checked = checkedBox(u, item->box->location);
                spans.push_back({{item->box->location, 3}, MDSpanKind::checkbox(checked)});
            }
            appendInlineSpans(line, {item->end, length - item->end}, spans);
            result.kind = MDLineKind::ordered(indent, number, item->box.has_value(), checked);
            return result;
        }
    }

    if (first == '!') {
        auto& m = rx::matcher(rx::imageLine, line);
        // An image that does not match here is not lost: the line falls through to the paragraph
        // case, where the inline link pass can still find it.
        if (lookingAt(m)) {
            Groups g{m};
            std::int32_t a = g.start(2), b = g.end(2);
            std::u16string src(u + g.start(3), u + g.end(3));
            spans.push_back(marker(0, a));
            // The span has to be built before `src` is moved into the kind below. The text of
            // group 2 becomes a link span directly, without inline passes over it.
            spans.push_back({{a, b - a}, MDSpanKind::link(src)});
            spans.push_back(marker(b, length - b));
            result.kind = MDLineKind::image(std::u16string(u + a, u + b), std::move(src));
            return result;
        }
    }

    // Reached by plain text and by lines whose first character promised a block that its matcher
    // then refused. The whole line, leading blanks included, is searched for inline spans.
    result.kind = MDLineKind::simple(Case::paragraph);
    appendInlineSpans(line, {0, length}, spans);
    return result;
}

}  // namespace

// Lines have to be parsed in order, each with the fenceOut of the one before: after an opening ```
// line, "# a" is code and not a heading, and the next ``` line closes the block and clears the
// state.
LineResult parse(const icu::UnicodeString& line, const std::optional<MDFence>& fenceIn) {
    if (fenceIn) return parseInCode(line, *fenceIn);
    // The spans grow in a buffer kept per thread; the line keeps an exact copy, so a long
    // note holds no spare capacity and a line costs one allocation at most.
    thread_local std::vector<MDSpan> spans;
    // The buffer still holds the moved-from spans of the previous line; clearing drops those but
    // keeps the capacity.
    spans.clear();
    // classify writes its spans to the buffer and leaves result.spans empty until the next step
    // fills it.
    LineResult result = classify(line, spans);
    result.spans.assign(std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
    // A pathological line may find a great many spans; its buffer is not kept.
    if (spans.capacity() > 4096) std::vector<MDSpan>().swap(spans);
    return result;
}

}  // namespace note::MarkdownParser
