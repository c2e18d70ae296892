/*
 * Keeps a table of parsed lines in step with a text and answers questions about blocks of lines.
 * Lines are parsed in order because each needs the fence state its predecessor left; storing that
 * state per line lets an edit restart in the middle. `reset` rebuilds the whole table, while
 * `update` reparses from the edited line until old and new agree again. The block queries then
 * rely on the line kinds alone.
 */
#include "NoteKit/MarkdownDocument.h"

#include "NoteKit/MarkdownParser.h"

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace note {
namespace {

using Case = MDLineKind::Case;

// Only "\n", "\r" and "\r\n" end a line; U+2028, U+0085 and form feed stay inside it.
MDLine readLine(const char16_t* text, std::int32_t length, std::int32_t start, const std::optional<MDFence>& fenceIn) {
    std::int32_t i = start;
    while (i < length && text[i] != '\n' && text[i] != '\r') ++i;
    MDLine line;
    line.start = start;
    line.length = i - start;
    line.terminator = i == length ? 0 : (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ? 2 : 1;
    // The parser gets the line without its terminator, plus the fence that is open where the line
    // begins.
    auto parsed = MarkdownParser::parse(text + start, line.length, fenceIn);
    line.kind = std::move(parsed.kind);
    line.spans = std::move(parsed.spans);
    line.fenceIn = fenceIn;
    line.fenceOut = parsed.fenceOut;
    return line;
}

}  // namespace

void MarkdownDocument::reset(const icu::UnicodeString& text) {
    const char16_t* units = text.getBuffer();
    const std::int32_t length = text.length();
    MarkdownLineTable table;
    std::optional<MDFence> fence;
    std::int32_t p = 0;
    for (;;) {
        MDLine line = readLine(units, length, p, fence);
        // Only the final line has no terminator, so an empty text gives one empty line, and a text
        // ending in "\n" gets an empty line after it.
        const bool last = line.terminator == 0;
        p = line.end();
        fence = line.fenceOut;
        table.append(std::move(line));
        if (last) break;
    }
    lines_ = std::move(table);
    lastReparsedCount_ = lines_.size();
}

// `edited` is a range of the new text and `delta` the change in length, while `lines_` still
// describes the old text. Inserting three units at 10 gives the range {10, 3} and a delta of 3, so
// the edit ends at 13 in the new text and at 10 in the old.
MDRange MarkdownDocument::update(const icu::UnicodeString& text, MDRange edited, std::int32_t delta) {
    if (lines_.empty()) {
        reset(text);
        return {0, text.length()};
    }
    const char16_t* units = text.getBuffer();
    const std::int32_t length = text.length();
    const std::int32_t editEnd = edited.end();
    const std::int32_t oldEditEnd = editEnd - delta;

    // An edit at the very start of a line may change the previous line's terminator ("\r" and
    // a new "\n"), so that line is read again too.
    std::size_t s = lineIndex(edited.location);
    if (s > 0 && lines_[s].start == edited.location) --s;

    std::int32_t p = lines_[s].start;
    std::optional<MDFence> fence = lines_[s].fenceIn;
    std::size_t k = s;
    std::size_t resumeAt = lines_.size();  // lines_.size(): nothing of the old tail is kept
    std::vector<MDLine> fresh;
    for (;;) {
        fresh.push_back(readLine(units, length, p, fence));
        const MDLine& line = fresh.back();
        // The text has run out, so `resumeAt` stays at the table's size and every old line from
        // `s` on is replaced.
        if (line.terminator == 0) break;
        p = line.end();
        fence = line.fenceOut;
        if (p < editEnd) continue;
        // The search goes on from `k` rather than from `s`, as `p` only grows; old lines already
        // passed are not looked at again.
        std::size_t i = k;
        while (i < lines_.size() && !(lines_[i].start + delta >= p && lines_[i].start >= oldEditEnd)) ++i;
        if (i == lines_.size()) {
            k = i;
            continue;
        }
        // Equal positions are not enough: after a new opening fence the lines below start inside
        // code, and each is reparsed until the incoming fence matches the stored one.
        if (lines_[i].start + delta == p && lines_[i].fenceIn == fence) {
            resumeAt = i;
            break;
        }
        k = i;
    }

    // The range and the count are taken before `fresh` is moved into the table.
    const MDRange covered{fresh.front().start, fresh.back().end() - fresh.front().start};
    lastReparsedCount_ = fresh.size();

    lines_.splice(s, resumeAt, std::move(fresh), delta);
    return covered;
}

std::size_t MarkdownDocument::lineIndex(std::int32_t offset) const {
    if (lines_.size() < 2) return 0;
    return lines_.lastStartingAtOrBefore(offset);
}

LineSpan MarkdownDocument::blockLines(std::size_t index) const {
    if (index >= lines_.size()) return {index, index};
    // The scans walk with iterators rather than indices: a code block may run for thousands of
    // lines, and an iterator steps through a chunk without looking it up.
    const auto here = lines_.iteratorAt(index);
    auto forward = [&] {
        std::size_t j = index + 1;
        auto it = std::next(here);
        for (; it != lines_.end() && it->kind.kind == Case::code; ++it) ++j;
        if (it != lines_.end() && it->kind.kind == Case::fenceClose) return j;
        return j - 1;
    };
    auto backward = [&] {
        std::size_t j = index;
        for (auto it = here; j > 0 && it->kind.kind != Case::fenceOpen; --it) --j;
        return j;
    };
    switch (here->kind.kind) {
        case Case::fenceOpen: return {index, forward()};
        case Case::code: return {backward(), forward()};
        case Case::fenceClose: return {backward(), index};
        default: return {index, index};
    }
}

// Widens both ends of the selection to whole blocks, so a caret inside a code block takes in its
// fences too.
LineSpan MarkdownDocument::activeLines(MDRange selection) const {
    return {blockLines(lineIndex(selection.location)).lower, blockLines(lineIndex(selection.end())).upper};
}

// `openAt` must be an existing line. An unclosed block ends on a code line or on the opening fence
// itself, so the kind of its last line settles the answer.
bool MarkdownDocument::fenceIsClosed(std::size_t openAt) const {
    return lines_[blockLines(openAt).upper].kind.kind == Case::fenceClose;
}

}  // namespace note
