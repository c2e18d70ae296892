#pragma once
// Follows append-only JSON-lines logs: remembers how far each file was consumed and hands over
// only complete new lines that hold a pattern. Offsets live in memory only.
#include "vibeusage/Core/Finder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vibeusage {

class TailReader {
public:
    static constexpr std::size_t chunkBytes = 4 << 20;

    // The line without its line feed (a carriage return before it stays); valid only during the call.
    using LineBody = std::function<void(std::string_view line)>;

    // Calls `body` once per complete new line holding the pattern, in file order. `size` is
    // the size the listing saw; a file shorter than its offset was rewritten and is read from
    // 0. Reading goes on past `size` when the file grew meanwhile.
    void scanLines(const std::string& path, std::uint64_t size, const Finder& filter, const LineBody& body);
    std::vector<std::string> newLines(const std::string& path, std::uint64_t size, const Finder& filter);

    // Always 0, or just after a line feed.
    std::optional<std::uint64_t> offset(const std::string& path) const;
    void forget(const std::string& path);
    void retainOnly(const std::set<std::string>& paths);

private:
    std::map<std::string, std::uint64_t> offsets_;
    // One read buffer for every file: most scans find new bytes in a handful of files only.
    std::unique_ptr<char[]> chunk_;
};

}  // namespace vibeusage
