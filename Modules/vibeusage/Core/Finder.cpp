#include "vibeusage/Core/Finder.h"

#include <cstring>

namespace vibeusage {

Finder::Finder(std::string_view pattern) : pattern_(pattern) {
    const std::size_t n = pattern_.size();
    skip_.fill(n);
    // A byte that occurs several times keeps the shift of its last occurrence before the end.
    for (std::size_t i = 0; i + 1 < n; ++i) skip_[static_cast<unsigned char>(pattern_[i])] = n - 1 - i;
}

std::optional<std::size_t> Finder::find(std::string_view bytes, std::size_t from) const {
    const std::size_t n = pattern_.size();
    if (n == 0 || from > bytes.size() || bytes.size() - from < n) return std::nullopt;
    const char last = pattern_[n - 1];
    for (std::size_t i = from; i + n <= bytes.size();) {
        const char c = bytes[i + n - 1];
        if (c == last && std::memcmp(bytes.data() + i, pattern_.data(), n - 1) == 0) return i;
        i += skip_[static_cast<unsigned char>(c)];
    }
    return std::nullopt;
}

std::optional<std::size_t> Finder::lastIndex(std::string_view bytes) const {
    std::optional<std::size_t> found;
    for (auto at = find(bytes); at; at = find(bytes, *at + 1)) found = at;
    return found;
}

const Finder& usageKey() {
    static const Finder finder("\"usage\":{");
    return finder;
}

const Finder& timestampKey() {
    static const Finder finder("\"timestamp\":\"");
    return finder;
}

}  // namespace vibeusage
