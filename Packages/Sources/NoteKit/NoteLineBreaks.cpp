/*
 * Detects, flattens and restores line breaks, so that text can be handled with "\n" alone in
 * between.
 */
#include "NoteKit/NoteLineBreaks.h"

namespace note {

std::string_view lineBreakOf(std::string_view text) {
    std::size_t at = text.find_first_of("\r\n");
    // Only the first break counts: "a\rb\r\n" answers "\n".
    if (at != std::string_view::npos && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return "\r\n";
    return "\n";
}

std::string normalisedLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        // Skips the second half of a pair, so "\r\r\n" gives two breaks, not three.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::string withLineBreaks(std::string_view text, std::string_view lineBreak) {
    if (lineBreak == "\n") return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += lineBreak;
        else
            out += c;
    }
    return out;
}

}  // namespace note
