/*
 * Opens the path first and checks the open descriptor, so type and size belong to the very file
 * that is read, even if the path is replaced meanwhile.
 */
#include "ZentOCR/ImageFile.h"
#include "ZentBase/OwnedDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zent::ocr {

std::optional<std::string> readImageFile(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting.
    OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) throw ImageFileError("图片不是普通文件");
    if (static_cast<std::uintmax_t>(info.st_size) > maxImageBytes) throw ImageFileError("图片太大(超过 64 MiB)");
    std::string bytes;
    // Bounded by the check above: at most 64 MiB is reserved, and a file of exactly that size
    // still passes.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(n) > maxImageBytes) throw ImageFileError("图片太大(超过 64 MiB)");
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // An empty file gives an empty string, not none; readImage tests for both.
    return bytes;
}

}  // namespace zent::ocr
