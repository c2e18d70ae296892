#pragma once
#include <string>
#include <string_view>

namespace screenshot {

// Strips spaces of every script (U+3000 included, which Chinese input methods type) and tabs
// from both ends; with `lineBreaks` also line feeds, carriage returns and the Unicode line
// and paragraph separators.
std::string trimWhitespace(std::string_view text, bool lineBreaks = false);

}  // namespace screenshot
