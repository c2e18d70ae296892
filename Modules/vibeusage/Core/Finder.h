#pragma once
// A fixed byte pattern searched for in bulk: the log readers look for a few fixed keys in many
// megabytes of lines and parse only the lines that hold them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vibeusage {

class Finder {
public:
    explicit Finder(std::string_view pattern);

    std::size_t size() const { return pattern_.size(); }
    // Start of the first match at or after `from`; none for an empty pattern.
    std::optional<std::size_t> find(std::string_view bytes, std::size_t from = 0) const;
    // Start of the last match.
    std::optional<std::size_t> lastIndex(std::string_view bytes) const;

private:
    std::string pattern_;
};

// The two keys of a Claude Code entry. The space-free spelling is the one the tool writes;
// `"usage": {` with a space is deliberately not matched.
const Finder& usageKey();
const Finder& timestampKey();

}  // namespace vibeusage
