/*
 * Reads notes under a size cap and keeps an absent file, which counts as an empty note, apart from
 * one that cannot be read. Reading goes up in layers: a checked stream of pieces, the joined
 * bytes, the text with its UTF-8 repaired, and last a form that throws the reason or one that
 * falls back to an empty string. Writing is a single call to the shared atomic write.
 */
#include "NoteKit/NoteFiles.h"

#include "ZentBase/AtomicWrite.h"

#include <unicode/unistr.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace note {

void atomicWriteNote(std::string_view data, const std::string& path) {
    zent::atomicWrite(data, path);
}

namespace {

// ENOTDIR belongs here because nothing can exist below a path whose parent is a plain file.
bool missingError(int error) { return error == ENOENT || error == ENOTDIR; }

// Closes the descriptor on every way out.
struct FileHandle {
    int fd = -1;
    ~FileHandle() {
        // Descriptor 0 is valid, so only a negative value means that nothing was opened.
        if (fd >= 0) ::close(fd);
    }
};

// The type is tested before the size, so an odd file is reported as such whatever length it
// claims. A file of exactly maxNoteBytes still passes.
NoteFileProblem problemOf(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return NoteFileProblem::notRegular;
    if (st.st_size > maxNoteBytes) return NoteFileProblem::tooLarge;
    return NoteFileProblem::none;
}

std::string fileName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

NoteFileProblem noteFileProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return missingError(errno) ? NoteFileProblem::none : NoteFileProblem::unreadable;
    return problemOf(st);
}

std::string problemText(NoteFileProblem problem, const std::string& path) {
    std::string head = "无法读取笔记 " + fileName(path) + ": ";
    switch (problem) {
    case NoteFileProblem::none:
        return {};
    case NoteFileProblem::notRegular:
        return head + "不是普通文件";
    case NoteFileProblem::tooLarge:
        return head + "文件过大(超过 16 MiB)";
    case NoteFileProblem::unreadable:
        break;
    }
    return head + std::strerror(errno);
}

NoteFileProblem streamNoteFile(const std::string& path, const std::function<bool(std::string_view)>& take) {
    // Looked at before it is opened: opening a device may already act on it.
    if (auto problem = noteFileProblem(path); problem != NoteFileProblem::none) return problem;
    // Non-blocking, and checked again once open: the path may have been swapped meanwhile.
    FileHandle file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    // The file may vanish between the first look and the open, so absence is again no problem
    // here.
    if (file.fd < 0) return missingError(errno) ? NoteFileProblem::none : NoteFileProblem::unreadable;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return NoteFileProblem::unreadable;
    if (auto problem = problemOf(st); problem != NoteFileProblem::none) return problem;
    char buffer[65536];
    std::int64_t total = 0;
    for (;;) {
        ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal before any data arrived has not failed; it is simply
            // repeated.
            if (errno == EINTR) continue;
            return NoteFileProblem::unreadable;
        }
        if (n == 0) return NoteFileProblem::none;
        // A file that grows while it is read stops at the cap like one that was too large.
        total += n;
        // Tested before the piece is handed on, so `take` gets no byte beyond the cap. Pieces it
        // already holds are then an incomplete note, which readFileBytes throws away.
        if (total > maxNoteBytes) return NoteFileProblem::tooLarge;
        if (!take(std::string_view(buffer, static_cast<std::size_t>(n)))) return NoteFileProblem::none;
    }
}

std::optional<std::string> readFileBytes(const std::string& path, NoteFileProblem* problem) {
    std::string bytes;
    struct stat st {};
    // This size only spares the string from regrowing; streamNoteFile looks at the file again and
    // decides.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= maxNoteBytes)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    NoteFileProblem found = streamNoteFile(path, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    if (problem) *problem = found;
    // Only "nothing there" is an empty note; a note we may not read must not look empty, or
    // the next save would overwrite it.
    if (found != NoteFileProblem::none) return std::nullopt;
    return bytes;
}

// The lead byte gives the first bits and the number of bytes to follow, and each of those adds six
// bits. For E2 82 AC, cp goes 0x2, 0x82, 0x20AC.
bool isValidUTF8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: the common case for notes.
        while (i + 8 <= n) {
            std::uint64_t word;
            // Copied rather than cast, since p + i need not be aligned for a 64-bit read.
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = p[i];
        if (c < 0x80) { ++i; continue; }
        int extra;
        std::uint32_t cp;
        // C0 and C1 could only start overlong forms of ASCII, and leads above F4 only values past
        // U+10FFFF, so neither is accepted as a lead.
        if (c >= 0xc2 && c <= 0xdf) { extra = 1; cp = c & 0x1f; }
        else if (c >= 0xe0 && c <= 0xef) { extra = 2; cp = c & 0x0f; }
        else if (c >= 0xf0 && c <= 0xf4) { extra = 3; cp = c & 0x07; }
        else return false;
        // i + extra is the index of the last byte needed; a sequence cut off by the end of the
        // text is invalid.
        if (i + static_cast<std::size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char t = p[i + k];
            if ((t & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3f);
        }
        // Refuses overlong forms and UTF-16 surrogates: E0 80 80 yields 0, below 0x800, and ED A0
        // 80 yields 0xD800.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::optional<std::string> readNoteText(const std::string& path, NoteFileProblem* problem) {
    auto bytes = readFileBytes(path, problem);
    // Only damaged text pays for the round trip through UTF-16; a failed read passes through here
    // as none.
    if (!bytes || isValidUTF8(*bytes)) return bytes;
    std::string repaired;
    icu::UnicodeString::fromUTF8(*bytes).toUTF8String(repaired);
    return repaired;
}

std::string loadNoteText(const std::string& path) {
    NoteFileProblem problem = NoteFileProblem::none;
    auto text = readNoteText(path, &problem);
    if (!text) throw NoteError(problemText(problem, path));
    return std::move(*text);
}

// The reason for a failure is lost here, so text that will be written back needs loadNoteText
// instead.
std::string readText(const std::string& path) { return readNoteText(path).value_or(std::string()); }

}  // namespace note
