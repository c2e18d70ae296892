#include "vibeusage/Core/ObjectSlice.h"

#include <cstdint>

namespace vibeusage {

std::optional<std::string_view> objectSlice(std::string_view bytes, std::size_t from) {
    std::int64_t depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // A stray closing brace before the first opening one only drives the depth negative.
            if (--depth == 0) return bytes.substr(from, i - from + 1);
        }
    }
    return std::nullopt;
}

}  // namespace vibeusage
