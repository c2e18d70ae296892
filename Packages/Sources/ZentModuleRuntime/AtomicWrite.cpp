/*
 * Writes the bytes to a temporary file, syncs it and renames it over the target. When a step fails
 * after the open, the temporary is removed and the error thrown.
 */
#include "ZentModuleRuntime/AtomicWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zent {
namespace {

// Takes the error as an argument because close() and unlink() may overwrite errno.
[[noreturn]] void fail(int error, const std::filesystem::path& temporary, const char* step) {
    ::unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), std::string(step) + " " + temporary.string());
}

}  // namespace

void atomicWrite(std::string_view bytes, const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    // A bare file name has no parent path, and there is nothing to create.
    if (!folder.empty()) std::filesystem::create_directories(folder);

    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-";
    name += std::to_string(::getpid());
    // Kept in the target's folder because rename() cannot cross file systems.
    std::filesystem::path temporary = folder / name;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + temporary.string());

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            fail(error, temporary, "write");
        }
        // write() may take only part of the bytes; the next turn continues after them.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        fail(error, temporary, "fsync");
    }
    ::close(fd);
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno, temporary, "rename");
}

}  // namespace zent
