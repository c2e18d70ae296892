#pragma once
// The text measures of the clipboard: lengths and cuts in user-perceived characters (extended
// grapheme clusters), and the two kinds of trimming. (Lower case: zent::lowerCased.)
#include <cstddef>
#include <string>
#include <string_view>

namespace clipboard {

std::size_t graphemeCount(std::string_view text);
// The first `count` characters; the whole text when it has no more.
std::string graphemePrefix(std::string_view text, std::size_t count);

// Removes white space and line breaks (the Unicode White_Space property) at both ends.
std::string trimWhitespace(std::string_view text);
// Removes only spaces and tabs (space separators and U+0009) at both ends; line breaks stay.
std::string trimSpacesAndTabs(std::string_view text);
// Splits at every White_Space character, drops empty pieces, joins with single spaces.
std::string collapseWhitespace(std::string_view text);

}  // namespace clipboard
