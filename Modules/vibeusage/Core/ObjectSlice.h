#pragma once
// Pieces of JSON cut out of log lines by byte scanning: lets a reader look at a few small
// parts of a line that may be megabytes long and need not be valid JSON as a whole.
#include <cstddef>
#include <optional>
#include <string_view>

namespace vibeusage {

// The JSON object that opens at `from` (an opening brace), through its matching closing
// brace, found by counting braces outside strings.
std::optional<std::string_view> objectSlice(std::string_view bytes, std::size_t from);

// The raw value of the member `key` of the object that opens at the first byte of `object`
// (only its own members, not those of nested objects); none when the object has no such
// member or breaks off before it. Keys are compared as written, without unescaping.
std::optional<std::string_view> memberValue(std::string_view object, std::string_view key);

// The contents of a string member written without escapes (identifiers are); none otherwise.
std::optional<std::string_view> plainStringMember(std::string_view object, std::string_view key);

}  // namespace vibeusage
