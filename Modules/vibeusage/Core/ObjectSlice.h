#pragma once
// Pieces of JSON cut out of log lines by byte scanning: lets a reader look at a few small
// parts of a line that may be megabytes long and need not be valid JSON as a whole.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vibeusage {

// The JSON object that opens at `from` (an opening brace), through its matching closing
// brace, found by counting braces outside strings.
std::optional<std::string_view> objectSlice(std::string_view bytes, std::size_t from);

// The raw value of the member `key` of the object that opens at the first byte of `object`
// (only its own members, not those of nested objects); none when the object has no such
// member or breaks off before it. Keys are compared as written, without unescaping.
std::optional<std::string_view> memberValue(std::string_view object, std::string_view key);

// memberValue for several keys in one pass: values[k] for keys[k], left alone when not found.
void memberValues(std::string_view object, std::span<const std::string_view> keys,
                  std::span<std::optional<std::string_view>> values);

// The contents of a string member written without escapes (identifiers are); none otherwise.
std::optional<std::string_view> plainStringMember(std::string_view object, std::string_view key);
// The contents of a raw value that is a string written without escapes; none otherwise.
std::optional<std::string_view> plainString(std::optional<std::string_view> value);

}  // namespace vibeusage
