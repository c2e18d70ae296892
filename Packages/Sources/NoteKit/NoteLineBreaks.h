#pragma once
// Line breaks of a note file. The editor works on "\n" only; a note written with "\r\n" is
// compared and merged in that form and written back with the breaks it came with.
#include <string>
#include <string_view>

namespace note {

// "\r\n" when the text's first line break is CR LF, else "\n".
std::string_view lineBreakOf(std::string_view text);
// "\r\n" and a lone "\r" become "\n".
std::string normalisedLineBreaks(std::string_view text);
// A text with "\n" breaks, each turned into `lineBreak`.
std::string withLineBreaks(std::string_view text, std::string_view lineBreak);

}  // namespace note
