// libFuzzer entry: the note editor's Markdown, line by line as the editor feeds it, with the
// fence carried from line to line, and the inline spans of arbitrary ranges.
#include "NoteKit/MarkdownParser.h"

#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(data), static_cast<std::int32_t>(size)));
    std::optional<note::MDFence> fence;
    std::int32_t start = 0;
    while (start <= text.length()) {
        std::int32_t end = text.indexOf(u'\n', start);
        if (end < 0) end = text.length();
        icu::UnicodeString line(text, start, end - start);
        note::MarkdownParser::LineResult result = note::MarkdownParser::parse(line, fence);
        for (const note::MDSpan& span : result.spans)
            if (span.range.location < 0 || span.range.length < 0 || span.range.end() > line.length()) std::abort();
        fence = result.fenceOut;
        // Ranges the editor never asks for must still be safe: all of the line and its tail.
        note::MarkdownParser::inlineSpans(line, {0, line.length()});
        if (line.length() > 1) note::MarkdownParser::inlineSpans(line, {line.length() / 2, line.length() - line.length() / 2});
        start = end + 1;
    }
    return 0;
}
