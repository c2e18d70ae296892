/*
 * Walks a folder tree and reports its log files with their modification time and size. walkLogTree
 * drives the iteration and calls back for folders and logs; walkJSONL builds on it by keeping only
 * files at or after a cutoff. Problems reach the caller as return values, not as filesystem
 * exceptions.
 */
#include "vibeusage/Core/LogListing.h"

#include <sys/stat.h>

namespace vibeusage {

std::optional<FileFacts> fileFacts(const std::filesystem::path& path) {
    struct stat info {};
    // The reader takes only regular files, so a link is examined as itself, not its target.
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    FileFacts facts;
    // Whole milliseconds, the rest cut off: 1 s and 250,900,000 ns give 1250.
    facts.mtimeMs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
    facts.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return facts;
}

// A file named just ".jsonl" has no extension in std::filesystem and does not count.
bool isJSONL(const std::filesystem::path& path) { return path.extension() == ".jsonl"; }

bool walkLogTree(const std::filesystem::path& root, const std::function<void(const std::filesystem::path&)>& folder,
                 const std::function<void(const std::filesystem::path&, const FileFacts&)>& file) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    if (error) return false;
    for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(error)) {
        // Once the root was opened, a later failure ends the walk but still counts as listed.
        if (error) return true;
        const std::filesystem::path& path = it->path();
        std::error_code typeError;
        const auto type = it->symlink_status(typeError).type();
        // Reported before the iterator opens it, so a watch set here misses nothing listed.
        if (type == std::filesystem::file_type::directory) folder(path);
        if (!isJSONL(path) || type != std::filesystem::file_type::regular) continue;
        // A file removed since its type was read is still reported, with time and size 0.
        file(path, fileFacts(path).value_or(FileFacts{}));
    }
    return true;
}

void walkJSONL(const std::filesystem::path& root, std::int64_t cutoffMs, std::vector<LogFile>& into) {
    walkLogTree(
        root, [](const std::filesystem::path&) {},
        [&](const std::filesystem::path& path, const FileFacts& facts) {
            if (facts.mtimeMs >= cutoffMs) into.push_back({path.string(), facts.size});
        });
}

}  // namespace vibeusage
