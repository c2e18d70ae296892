/*
 * Reads a whole file into memory under a byte cap, checking the opened descriptor rather than the
 * path, so the file that was checked is the one that is read. Refusals by kind or size throw,
 * while failures to open, stat or read give none.
 */
#include "ZentBase/RegularFile.h"
#include "ZentBase/OwnedDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zent {
namespace {

[[noreturn]] void refuseNotRegular(const std::filesystem::path& path) {
    throw RegularFileRefused(RegularFileRefused::Why::notRegular, path.string() + " is not a regular file");
}

[[noreturn]] void refuseTooLarge(const std::filesystem::path& path, std::size_t maxBytes) {
    throw RegularFileRefused(RegularFileRefused::Why::tooLarge,
                             path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
}

}  // namespace

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ELOOP) refuseNotRegular(path);  // the last part is a link
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) refuseNotRegular(path);
    // This check comes before the reserve below, so a huge file is refused without allocating
    // memory for it.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) refuseTooLarge(path, maxBytes);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal that interrupts the read loses nothing, so the loop tries again; other
            // errors drop the bytes gathered so far, and a partial file is never returned.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) refuseTooLarge(path, maxBytes);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace zent
