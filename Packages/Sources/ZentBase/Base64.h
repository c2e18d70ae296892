#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace zent {

// Standard alphabet, with padding, without line breaks.
std::string base64Encode(std::string_view bytes);
// None for text that is not standard padded Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace zent
