#include "NoteKit/MarkdownDocument.h"

#include "NoteKit/MarkdownParser.h"

#include <algorithm>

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
    std::vector<MDLine> table;
    std::optional<MDFence> fence;
    std::int32_t p = 0;
    for (;;) {
        table.push_back(readLine(units, length, p, fence));
        const MDLine& line = table.back();
        if (line.terminator == 0) break;
        p = line.end();
        fence = line.fenceOut;
    }
    lines_ = std::move(table);
    lastReparsedCount_ = lines_.size();
}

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
        if (line.terminator == 0) break;
        p = line.end();
        fence = line.fenceOut;
        if (p < editEnd) continue;
        std::size_t i = k;
        while (i < lines_.size() && !(lines_[i].start + delta >= p && lines_[i].start >= oldEditEnd)) ++i;
        if (i == lines_.size()) {
            k = i;
            continue;
        }
        if (lines_[i].start + delta == p && lines_[i].fenceIn == fence) {
            resumeAt = i;
            break;
        }
        k = i;
    }

    const MDRange covered{fresh.front().start, fresh.back().end() - fresh.front().start};
    lastReparsedCount_ = fresh.size();

    // Splice in place. The old tail moves by (new lines - replaced lines) slots and its starts
    // by delta; both happen in one pass, since on a long note that pass is the whole cost of a
    // keystroke that adds or removes a line.
    const std::size_t removed = resumeAt - s;
    const std::size_t oldSize = lines_.size();
    if (fresh.size() > removed) {
        const std::size_t grow = fresh.size() - removed;
        lines_.resize(oldSize + grow);
        for (std::size_t i = oldSize; i-- > resumeAt;) {
            MDLine& moved = lines_[i + grow] = std::move(lines_[i]);
            moved.start += delta;
        }
    } else if (removed > fresh.size()) {
        const std::size_t shrink = removed - fresh.size();
        for (std::size_t i = resumeAt; i < oldSize; ++i) {
            MDLine& moved = lines_[i - shrink] = std::move(lines_[i]);
            moved.start += delta;
        }
        lines_.resize(oldSize - shrink);
    } else if (delta != 0) {
        for (std::size_t i = resumeAt; i < oldSize; ++i) lines_[i].start += delta;
    }
    std::move(fresh.begin(), fresh.end(), lines_.begin() + static_cast<std::ptrdiff_t>(s));
    return covered;
}

std::size_t MarkdownDocument::lineIndex(std::int32_t offset) const {
    if (lines_.size() < 2 || offset < lines_.front().start) return 0;
    auto after = std::upper_bound(lines_.begin(), lines_.end(), offset,
                                  [](std::int32_t value, const MDLine& line) { return value < line.start; });
    return static_cast<std::size_t>(after - lines_.begin()) - 1;
}

LineSpan MarkdownDocument::blockLines(std::size_t index) const {
    if (index >= lines_.size()) return {index, index};
    auto forward = [&](std::size_t from) {
        std::size_t j = from + 1;
        while (j < lines_.size() && lines_[j].kind.kind == Case::code) ++j;
        if (j < lines_.size() && lines_[j].kind.kind == Case::fenceClose) return j;
        return j - 1;
    };
    auto backward = [&](std::size_t from) {
        std::size_t j = from;
        while (j > 0 && lines_[j].kind.kind != Case::fenceOpen) --j;
        return j;
    };
    switch (lines_[index].kind.kind) {
        case Case::fenceOpen: return {index, forward(index)};
        case Case::code: return {backward(index), forward(index)};
        case Case::fenceClose: return {backward(index), index};
        default: return {index, index};
    }
}

LineSpan MarkdownDocument::activeLines(MDRange selection) const {
    return {blockLines(lineIndex(selection.location)).lower, blockLines(lineIndex(selection.end())).upper};
}

bool MarkdownDocument::fenceIsClosed(std::size_t openAt) const {
    return lines_[blockLines(openAt).upper].kind.kind == Case::fenceClose;
}

}  // namespace note
