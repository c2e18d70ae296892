#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace vibeusage {

// The JSON object that opens at `from` (an opening brace), through its matching closing
// brace, found by counting braces outside strings. Lets a reader parse one small object out
// of a log line that may be megabytes long and need not be valid JSON as a whole.
std::optional<std::string_view> objectSlice(std::string_view bytes, std::size_t from);

}  // namespace vibeusage
