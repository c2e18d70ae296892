#include "ZentProto/FilePages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zent {
namespace {

struct Mapping {
    std::uintptr_t start = 0, end = 0;
    bool candidate = false;  // private, read-only, of a file
    std::size_t residentKB = 0, ownKB = 0, lockedKB = 0;
};

// "start-end perms offset device inode   path", as /proc/self/smaps begins each mapping. False
// for a line of any other form.
bool parseHeader(std::string_view line, Mapping& m) {
    std::size_t dash = line.find('-'), space = line.find(' ');
    if (dash == std::string_view::npos || space == std::string_view::npos || dash > space) return false;
    const char* at = line.data();
    auto [afterStart, startError] = std::from_chars(at, at + dash, m.start, 16);
    auto [afterEnd, endError] = std::from_chars(at + dash + 1, at + space, m.end, 16);
    if (startError != std::errc() || endError != std::errc() || afterStart != at + dash || afterEnd != at + space ||
        m.end <= m.start)
        return false;
    std::string_view perms = line.substr(space + 1, 4);
    if (perms.size() != 4 || (perms[3] != 'p' && perms[3] != 's')) return false;
    std::size_t slash = line.find('/');
    std::string_view path = slash == std::string_view::npos ? std::string_view() : line.substr(slash);
    // Device memory is no file's pages; a shared mapping's pages are the file's own.
    m.candidate = perms[1] == '-' && perms[3] == 'p' && !path.empty() && path.rfind("/dev/", 0) != 0;
    m.residentKB = m.ownKB = m.lockedKB = 0;
    return true;
}

std::size_t kilobytes(std::string_view line) {
    std::size_t digits = line.find_first_of("0123456789");
    std::size_t kb = 0;
    if (digits != std::string_view::npos) std::from_chars(line.data() + digits, line.data() + line.size(), kb);
    return kb;
}

// Calls line(text) for each line of a /proc file, and line("") in place of a line too long for
// the buffer. Reads through a small buffer on the stack: what releasing memory allocates would
// stay behind on the heap it has just trimmed.
template <typename Line>
void forEachLine(const char* path, Line line) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    std::size_t held = 0;
    bool cut = false;  // the buffer's first line continues one too long for it
    for (;;) {
        ssize_t got = ::read(fd, buffer + held, sizeof buffer - held);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        held += static_cast<std::size_t>(got);
        std::size_t from = 0;
        for (char* end; (end = static_cast<char*>(std::memchr(buffer + from, '\n', held - from)));) {
            std::string_view text(buffer + from, static_cast<std::size_t>(end - (buffer + from)));
            line(cut ? std::string_view() : text);
            cut = false;
            from = static_cast<std::size_t>(end - buffer) + 1;
        }
        if (from == 0 && held == sizeof buffer) {
            cut = true;
            from = held;
        }
        std::memmove(buffer, buffer + from, held - from);
        held -= from;
    }
    if (held > 0) line(cut ? std::string_view() : std::string_view(buffer, held));
    ::close(fd);
}

// Calls visit(start, end, residentBytes) for each mapping whose pages may be dropped.
template <typename Visit>
void forEachDroppable(Visit visit) {
    Mapping m;
    bool open = false;
    auto finish = [&] {
        if (open && m.candidate && m.residentKB > 0 && m.ownKB == 0 && m.lockedKB == 0)
            visit(m.start, m.end, m.residentKB * 1024);
        open = false;
    };
    forEachLine("/proc/self/smaps", [&](std::string_view line) {
        if (line.empty()) {  // a line not understood: its mapping, if it began one, is kept
            finish();
            return;
        }
        // Field lines start with a name and a colon ("Rss:"); mapping lines with an address range.
        std::size_t colon = line.find(':');
        bool field = colon != std::string_view::npos && line.find(' ') > colon;
        if (!field) {
            finish();
            open = parseHeader(line, m);
        } else if (line.rfind("Rss:", 0) == 0) {
            m.residentKB = kilobytes(line);
        } else if (line.rfind("Anonymous:", 0) == 0) {
            m.ownKB = kilobytes(line);
        } else if (line.rfind("Locked:", 0) == 0) {
            m.lockedKB = kilobytes(line);
        }
    });
    finish();
}

}  // namespace

std::size_t releaseReadOnlyFilePages() {
    std::size_t released = 0;
    forEachDroppable([&released](std::uintptr_t start, std::uintptr_t end, std::size_t resident) {
        if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0) released += resident;
    });
    return released;
}

std::size_t readOnlyFileBytes() {
    std::size_t bytes = 0;
    forEachDroppable([&bytes](std::uintptr_t, std::uintptr_t, std::size_t resident) { bytes += resident; });
    return bytes;
}

}  // namespace zent
