#include "vibeusage/Core/TailReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>
#include <thread>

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

// Reads the lines after `position` of one file into `body`; the position reached, or none when
// the file could not be opened. `chunk` holds TailReader::chunkBytes.
std::optional<TailReader::Position> readFrom(const std::string& path, TailReader::Position position, const Finder& filter,
                                             const TailReader::LineBody& body, char* chunk, const TailReader::Warn& warn) {
    const int fd = openRegular(path);
    if (fd < 0) return std::nullopt;
    if (::lseek(fd, static_cast<off_t>(position.offset), SEEK_SET) < 0) {
        ::close(fd);
        return std::nullopt;
    }
    // A larger read-ahead window: a log is read once from here to its end.
    (void)::posix_fadvise(fd, static_cast<off_t>(position.offset), 0, POSIX_FADV_SEQUENTIAL);

    std::uint64_t consumed = 0;
    bool skipping = position.insideLongLine;
    std::string carry;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, TailReader::chunkBytes);
        if (got < 0 && errno == EINTR) continue;
        // A read error keeps what was delivered so far; the rest is tried at the next scan.
        if (got <= 0) break;
        std::string_view fresh(chunk, static_cast<std::size_t>(got));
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
            if (carry.size() > TailReader::maxLineBytes) {
                warn("vibeusage: skipped a line longer than " + std::to_string(TailReader::maxLineBytes >> 20) +
                     " MiB in " + path);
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
    ::close(fd);
    return TailReader::Position{position.offset + consumed, skipping};
}

unsigned defaultThreads() { return std::clamp(std::thread::hardware_concurrency(), 1U, 4U); }

}  // namespace

TailReader::TailReader(Warn warn) : warn_(std::move(warn)), threads_(defaultThreads()) {
    if (!warn_) warn_ = [](std::string_view line) { std::cerr << line << '\n'; };
}

std::optional<TailReader::Position> TailReader::startOf(const std::string& path, std::uint64_t size) const {
    const auto known = positions_.find(path);
    Position position = known == positions_.end() ? Position{} : known->second;
    // A file that became shorter than what was consumed was rewritten: start over.
    if (size < position.offset) position = Position{};
    // A file emptied to zero bytes is not read, and its old offset stays.
    if (position.offset >= size) return std::nullopt;
    return position;
}

void TailReader::scanLines(const std::string& path, std::uint64_t size, const Finder& filter, const LineBody& body) {
    const auto start = startOf(path, size);
    if (!start) return;
    if (!chunk_) chunk_ = std::make_unique_for_overwrite<char[]>(chunkBytes);
    if (auto reached = readFrom(path, *start, filter, body, chunk_.get(), warn_)) positions_[path] = *reached;
}

void TailReader::setParallelism(unsigned threads, std::uint64_t bytesPerThread) {
    threads_ = std::max(threads, 1U);
    bytesPerThread_ = std::max<std::uint64_t>(bytesPerThread, 1);
}

void TailReader::scanFiles(const std::vector<LogFile>& files, const Finder& filter, const FileLineBody& body,
                           const std::function<void(std::size_t index)>& finished) {
    struct Job {
        std::size_t index;
        Position start;
        std::optional<Position> reached;
        std::vector<std::string> warnings;
    };
    std::vector<Job> jobs;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (auto start = startOf(files[i].path, files[i].size)) {
            jobs.push_back({i, *start, std::nullopt, {}});
            bytes += files[i].size - start->offset;
        }
    const auto threads = static_cast<unsigned>(
        std::min<std::uint64_t>({threads_, jobs.size(), std::max<std::uint64_t>(bytes / bytesPerThread_, 1)}));
    if (threads <= 1) {
        for (const Job& job : jobs) {
            scanLines(files[job.index].path, files[job.index].size, filter,
                      [&body, &job](std::string_view line) { body(job.index, line); });
            if (finished) finished(job.index);
        }
        return;
    }

    // Each thread takes the next file not yet taken; the positions and warnings are stored
    // after all have ended, in the files' order, as a serial pass would leave them.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        const auto chunk = std::make_unique_for_overwrite<char[]>(chunkBytes);
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
            Job& job = jobs[j];
            const Warn warn = [&job](std::string_view line) { job.warnings.emplace_back(line); };
            job.reached = readFrom(files[job.index].path, job.start, filter,
                                   [&body, &job](std::string_view line) { body(job.index, line); }, chunk.get(), warn);
            if (finished) finished(job.index);
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&work] {
                ::pthread_setname_np(::pthread_self(), "log-read");
                work();
            });
        } catch (const std::system_error&) {
            break;  // fewer threads read the same files
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    for (const Job& job : jobs) {
        for (const std::string& line : job.warnings) warn_(line);
        if (job.reached) positions_[files[job.index].path] = *job.reached;
    }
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
