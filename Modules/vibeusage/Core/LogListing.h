#pragma once
// Finding the log files: which files count, and their size and age.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vibeusage {

struct LogFile {
    std::string path;
    std::uint64_t size = 0;
    bool operator==(const LogFile&) const = default;
};

struct FileFacts {
    std::int64_t mtimeMs = 0;
    std::uint64_t size = 0;
};

// The file itself, not a link's target; none when it cannot be examined.
std::optional<FileFacts> fileFacts(const std::filesystem::path& path);

// The extension must be exactly "jsonl": "c.JSONL" and "c.jsonl.bak" are not logs.
bool isJSONL(const std::filesystem::path& path);

// Appends every regular .jsonl file at any depth below `root` (hidden ones included; links,
// FIFOs and devices left out, linked folders not followed) modified at or after `cutoffMs`, in listing order. A file whose facts cannot
// be read counts as modified in 1970. Listing problems end or shorten the list silently.
void walkJSONL(const std::filesystem::path& root, std::int64_t cutoffMs, std::vector<LogFile>& into);

// The walk behind walkJSONL, whatever the files' age: `folder` hears of each folder below
// `root` before it is listed, `file` of each log with its facts (1970 when unreadable). False
// when the root itself cannot be listed.
bool walkLogTree(const std::filesystem::path& root, const std::function<void(const std::filesystem::path&)>& folder,
                 const std::function<void(const std::filesystem::path&, const FileFacts&)>& file);

}  // namespace vibeusage
