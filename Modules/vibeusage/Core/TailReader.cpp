#include "vibeusage/Core/TailReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace vibeusage {
namespace {

// Lines of the complete region [0, end) that hold the pattern; the region ends with a line feed.
void deliver(std::string_view region, const Finder& filter, const TailReader::LineBody& body) {
    std::size_t searchFrom = 0;
    while (auto match = filter.find(region, searchFrom)) {
        // memrchr rather than string_view::rfind, which steps back a byte at a time over the
        // often long text ahead of the key.
        std::size_t lineStart = searchFrom;
        if (const void* lf = ::memrchr(region.data() + searchFrom, '\n', *match - searchFrom))
            lineStart = static_cast<std::size_t>(static_cast<const char*>(lf) - region.data()) + 1;
        std::size_t lineEnd = region.find('\n', *match);
        if (lineEnd == std::string_view::npos) lineEnd = region.size();
        body(region.substr(lineStart, lineEnd - lineStart));
        // Two matches in one line give one call: the search resumes on the next line.
        searchFrom = lineEnd + 1;
        if (searchFrom >= region.size()) break;
    }
}

// A regular file opened for reading; -1 for anything else. O_NONBLOCK keeps a FIFO planted
// under a log's name from blocking the open; O_NOFOLLOW refuses a link.
int openRegular(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TailReader::TailReader(Warn warn) : warn_(std::move(warn)) {
    if (!warn_) warn_ = [](std::string_view line) { std::cerr << line << '\n'; };
}

void TailReader::scanLines(const std::string& path, std::uint64_t size, const Finder& filter, const LineBody& body) {
    const auto known = positions_.find(path);
    Position position = known == positions_.end() ? Position{} : known->second;
    // A file that became shorter than what was consumed was rewritten: start over.
    if (size < position.offset) position = Position{};
    // A file emptied to zero bytes is not read, and its old offset stays.
    if (position.offset >= size) return;

    const int fd = openRegular(path);
    if (fd < 0) return;
    if (::lseek(fd, static_cast<off_t>(position.offset), SEEK_SET) < 0) {
        ::close(fd);
        return;
    }

    std::uint64_t consumed = 0;
    bool skipping = position.insideLongLine;
    std::string carry;
    if (!chunk_) chunk_ = std::make_unique_for_overwrite<char[]>(chunkBytes);
    for (;;) {
        const ssize_t got = ::read(fd, chunk_.get(), chunkBytes);
        if (got < 0 && errno == EINTR) continue;
        // A read error keeps what was delivered so far; the rest is tried at the next scan.
        if (got <= 0) break;
        std::string_view fresh(chunk_.get(), static_cast<std::size_t>(got));
        if (skipping) {
            const std::size_t lf = fresh.find('\n');
            if (lf == std::string_view::npos) {
                consumed += fresh.size();
                continue;
            }
            consumed += lf + 1;
            fresh.remove_prefix(lf + 1);
            skipping = false;
        }
        // With no unfinished line ahead the lines are taken from the chunk where it was read,
        // while it is still in the processor's cache; only a line cut by the chunk's end is copied.
        const bool inPlace = carry.empty();
        const std::size_t oldSize = carry.size();
        if (!inPlace) carry.append(fresh);
        const std::string_view region = inPlace ? fresh : std::string_view(carry);
        // Only the new bytes can hold a line feed: the carry before them is one unfinished line,
        // so a very long line is not searched again for every chunk.
        const void* lf = ::memrchr(region.data() + oldSize, '\n', fresh.size());
        if (lf == nullptr) {
            if (inPlace) carry.assign(fresh);
            if (carry.size() > maxLineBytes) {
                warn_("vibeusage: skipped a line longer than " + std::to_string(maxLineBytes >> 20) + " MiB in " + path);
                consumed += carry.size();
                carry = std::string();
                skipping = true;
            }
            continue;
        }
        const std::size_t regionEnd = static_cast<std::size_t>(static_cast<const char*>(lf) - region.data()) + 1;
        deliver(region.substr(0, regionEnd), filter, body);
        consumed += regionEnd;
        if (inPlace)
            carry.assign(fresh.substr(regionEnd));
        else
            carry.erase(0, regionEnd);
    }
    positions_[path] = Position{position.offset + consumed, skipping};
    ::close(fd);
}

std::vector<std::string> TailReader::newLines(const std::string& path, std::uint64_t size, const Finder& filter) {
    std::vector<std::string> lines;
    scanLines(path, size, filter, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::optional<std::uint64_t> TailReader::offset(const std::string& path) const {
    auto it = positions_.find(path);
    if (it == positions_.end()) return std::nullopt;
    return it->second.offset;
}

void TailReader::forget(const std::string& path) { positions_.erase(path); }

void TailReader::retainOnly(const std::set<std::string>& paths) {
    std::erase_if(positions_, [&paths](const auto& entry) { return !paths.contains(entry.first); });
}

}  // namespace vibeusage
