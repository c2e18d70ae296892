#pragma once
// Follows append-only JSON-lines logs: remembers how far each file was consumed and hands over
// only complete new lines that hold a pattern. Offsets live in memory only.
#include "vibeusage/Core/Finder.h"
#include "vibeusage/Core/LogListing.h"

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
    // Small enough that a chunk read is still in the processor's cache when it is searched.
    static constexpr std::size_t chunkBytes = 256 << 10;
    // A line longer than this is skipped: memory stays bounded however a file is written, and
    // such a line is passed over once instead of being read again at every scan.
    static constexpr std::size_t maxLineBytes = 16 << 20;

    // The line without its line feed (a carriage return before it stays); valid only during the call.
    using LineBody = std::function<void(std::string_view line)>;
    // One line of diagnostics; by default written to stderr.
    using Warn = std::function<void(std::string_view line)>;

    explicit TailReader(Warn warn = {});

    // Calls `body` once per complete new line holding the pattern, in file order. `size` is
    // the size the listing saw; a file shorter than its offset was rewritten and is read from
    // 0. Reading goes on past `size` when the file grew meanwhile. Only regular files are
    // read: a link, a FIFO or a device is left alone.
    void scanLines(const std::string& path, std::uint64_t size, const Finder& filter, const LineBody& body);
    std::vector<std::string> newLines(const std::string& path, std::uint64_t size, const Finder& filter);

    // The lines of file `index` of `files` for `scanLines`.
    using FileLineBody = std::function<void(std::size_t index, std::string_view line)>;
    // `scanLines` over each of `files`, several files at once when there is much to read: the
    // files are independent, and one thread can neither keep a fast disk busy nor search as
    // fast as it reads. `body` may run on any thread, but never for two lines of one file at
    // once, and each file's lines come in file order. Warnings follow in the files' order.
    // `finished(index)`, when given, follows the last line of a file read, on the same thread.
    void scanFiles(const std::vector<LogFile>& files, const Finder& filter, const FileLineBody& body,
                   const std::function<void(std::size_t index)>& finished = {});
    // At most `threads` files at once, each thread given at least `bytesPerThread` new bytes
    // (1 reads every file on the calling thread).
    void setParallelism(unsigned threads, std::uint64_t bytesPerThread);

    // 0, just after a line feed, or inside an over-long line that is being skipped.
    std::optional<std::uint64_t> offset(const std::string& path) const;
    void forget(const std::string& path);
    // Some file has an offset: it was read and has not left the listing since.
    bool followsAny() const { return !positions_.empty(); }
    void retainOnly(const std::set<std::string>& paths);
    void setWarn(Warn warn) { warn_ = std::move(warn); }

    struct Position {
        std::uint64_t offset = 0;
        bool insideLongLine = false;  // the bytes up to the next line feed are skipped
    };

private:
    // Where reading `size` bytes of a file starts; none when nothing is new.
    std::optional<Position> startOf(const std::string& path, std::uint64_t size) const;

    std::map<std::string, Position> positions_;
    Warn warn_;
    // One read buffer for every file read on the calling thread: most scans find new bytes in
    // a handful of files only.
    std::unique_ptr<char[]> chunk_;
    unsigned threads_;
    std::uint64_t bytesPerThread_ = 32 << 20;
};

}  // namespace vibeusage
