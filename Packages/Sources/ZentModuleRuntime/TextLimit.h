#pragma once
// Free text a backend keeps for the user (a to-do's title, the note on it) is held to a length
// a person writes: one stored text must never make an answer that lists it outgrow a frame.
#include <cstddef>
#include <string_view>

namespace zent {

// Characters as code points: cheap to count on any text, with no Unicode tables loaded.
std::size_t characterCount(std::string_view text) noexcept;

// Throws RPCError(invalidParams, "<what>过长:最多 <maxCharacters> 个字") when the text is longer.
void requireTextWithin(std::string_view text, std::size_t maxCharacters, std::string_view what);

}  // namespace zent
