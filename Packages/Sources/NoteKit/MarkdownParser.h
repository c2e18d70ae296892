#pragma once
// Classifies one line of a note, knowing only the code fence open at its start. The dialect
// is this editor's own: fenced code is the only construct that spans lines.
#include "NoteKit/MarkdownTypes.h"

#include <unicode/unistr.h>

#include <optional>
#include <vector>

namespace note::MarkdownParser {

struct LineResult {
    MDLineKind kind;
    std::vector<MDSpan> spans;
    std::optional<MDFence> fenceOut;
};

// `line` holds the line without its terminator.
LineResult parse(const icu::UnicodeString& line, const std::optional<MDFence>& fenceIn);
LineResult parse(const char16_t* units, std::int32_t length, const std::optional<MDFence>& fenceIn);

// Inline spans of the content `range` of `line`, positions relative to the line.
std::vector<MDSpan> inlineSpans(const icu::UnicodeString& line, MDRange range);
void appendInlineSpans(const icu::UnicodeString& line, MDRange range, std::vector<MDSpan>& spans);

// Nesting level of a list item's leading blanks: a tab counts 4, anything else 1, halved.
std::int32_t indentLevel(const icu::UnicodeString& leading);

}  // namespace note::MarkdownParser
