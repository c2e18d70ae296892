#pragma once
// User-perceived characters of UTF-8 text, which is what a reader counts and what a
// recogniser places one box around.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace screenshot {

// Byte ranges [begin, end) of the grapheme clusters, in order.
std::vector<std::pair<std::size_t, std::size_t>> graphemeRanges(std::string_view text);

// The first `count` grapheme clusters.
std::string prefixCharacters(std::string_view text, std::size_t count);

}  // namespace screenshot
