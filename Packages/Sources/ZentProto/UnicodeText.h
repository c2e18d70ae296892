#pragma once
// Canonical equivalence for the protocol's strings: two texts that differ only in
// composition (precomposed "é" against "e" + combining acute) are the same text. And the
// measures every module takes of text: user-perceived characters and trimming.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zent {

bool isASCII(std::string_view text) noexcept;

// The NFC form of UTF-8 text; invalid UTF-8 is returned unchanged.
std::string toNFC(std::string_view text);

bool canonicallyEqual(std::string_view a, std::string_view b);

// Equal for canonically equivalent texts.
std::size_t canonicalHash(std::string_view text);

// Full Unicode lower-case mapping, independent of the locale.
std::string lowerCased(std::string_view text);

// User-perceived characters (extended grapheme clusters): what a reader counts, what a cut
// must never split (an emoji sequence, a letter with its marks, CR LF).
std::size_t graphemeCount(std::string_view text);
// The first `count` characters; the whole text when it has no more.
std::string graphemePrefix(std::string_view text, std::size_t count);
// Byte ranges [begin, end) of the characters, in order.
std::vector<std::pair<std::size_t, std::size_t>> graphemeRanges(std::string_view text);

// Removes white space and line breaks (the Unicode White_Space property) at both ends.
std::string trimWhitespace(std::string_view text);
// Removes only spaces of every script (U+3000 included, which Chinese input methods type) and
// tabs at both ends; line breaks stay.
std::string trimSpacesAndTabs(std::string_view text);
// Splits at every White_Space character, drops empty pieces, joins with single spaces.
std::string collapseWhitespace(std::string_view text);

}  // namespace zent
