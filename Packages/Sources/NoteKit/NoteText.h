#pragma once
// Unicode text helpers of the store, on UTF-8.
#include "ZentProto/UnicodeText.h"

#include <string>
#include <string_view>

namespace note {

// Full lower-case mapping (root locale).
using zent::lowerCased;
// Without leading and trailing white space and line breaks.
std::string trimmedBlank(std::string_view text);
// The first `count` user-perceived characters, or the whole text when it is shorter;
// `truncated` tells which.
std::string prefixCharacters(std::string_view text, int count, bool& truncated);

}  // namespace note
