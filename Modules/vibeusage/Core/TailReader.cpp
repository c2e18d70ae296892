#include "vibeusage/Core/TailReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vibeusage {
namespace {

// Lines of the complete region [0, end) that hold the pattern; the region ends with a line feed.
void deliver(std::string_view region, const Finder& filter, const TailReader::LineBody& body) {
    std::size_t searchFrom = 0;
    while (auto match = filter.find(region, searchFrom)) {
        std::size_t lineStart = searchFrom;
        const std::string_view before = region.substr(searchFrom, *match - searchFrom);
        if (auto lf = before.rfind('\n'); lf != std::string_view::npos) lineStart = searchFrom + lf + 1;
        std::size_t lineEnd = region.find('\n', *match);
        if (lineEnd == std::string_view::npos) lineEnd = region.size();
        body(region.substr(lineStart, lineEnd - lineStart));
        // Two matches in one line give one call: the search resumes on the next line.
        searchFrom = lineEnd + 1;
        if (searchFrom >= region.size()) break;
    }
}

}  // namespace

void TailReader::scanLines(const std::string& path, std::uint64_t size, const Finder& filter, const LineBody& body) {
    const auto known = offsets_.find(path);
    const std::uint64_t stored = known == offsets_.end() ? 0 : known->second;
    const std::uint64_t start = size >= stored ? stored : 0;
    // A file emptied to zero bytes is not read, and its old offset stays.
    if (start >= size) return;

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (::lseek(fd, static_cast<off_t>(start), SEEK_SET) < 0) {
        ::close(fd);
        return;
    }

    std::uint64_t consumed = 0;
    std::string carry;
    if (!chunk_) chunk_ = std::make_unique_for_overwrite<char[]>(chunkBytes);
    for (;;) {
        const ssize_t got = ::read(fd, chunk_.get(), chunkBytes);
        if (got < 0 && errno == EINTR) continue;
        // A read error keeps what was delivered so far; the rest is tried at the next scan.
        if (got <= 0) break;
        const std::size_t oldSize = carry.size();
        carry.append(chunk_.get(), static_cast<std::size_t>(got));
        // Only the new bytes can hold a line feed: the carry before them is one unfinished line,
        // so a very long line is not searched again for every chunk.
        const void* lf = ::memrchr(carry.data() + oldSize, '\n', static_cast<std::size_t>(got));
        if (lf == nullptr) continue;
        const std::size_t regionEnd = static_cast<std::size_t>(static_cast<const char*>(lf) - carry.data()) + 1;
        deliver(std::string_view(carry).substr(0, regionEnd), filter, body);
        consumed += regionEnd;
        carry.erase(0, regionEnd);
    }
    offsets_[path] = start + consumed;
    ::close(fd);
}

std::vector<std::string> TailReader::newLines(const std::string& path, std::uint64_t size, const Finder& filter) {
    std::vector<std::string> lines;
    scanLines(path, size, filter, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::optional<std::uint64_t> TailReader::offset(const std::string& path) const {
    auto it = offsets_.find(path);
    if (it == offsets_.end()) return std::nullopt;
    return it->second;
}

void TailReader::forget(const std::string& path) { offsets_.erase(path); }

void TailReader::retainOnly(const std::set<std::string>& paths) {
    std::erase_if(offsets_, [&paths](const auto& entry) { return !paths.contains(entry.first); });
}

}  // namespace vibeusage
