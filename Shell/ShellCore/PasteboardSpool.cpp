/*
 * Writes each byte string to a new file in one private folder and returns its path; release
 * removes the file again. Constructing a spool deletes the prefixed files already there, so a
 * folder can serve only one spool at a time.
 */
#include "ShellCore/PasteboardSpool.h"

#include "ShellCore/PrivateFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace zent::shell {
namespace {

constexpr std::string_view prefix = "pb-";

}  // namespace

PasteboardSpool::PasteboardSpool(std::filesystem::path folder) : folder_(std::move(folder)) {
    makePrivateFolder(folder_);
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder_, error))
        if (item.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(item.path(), error);
}

std::filesystem::path PasteboardSpool::put(std::string_view bytes, std::string_view extension) {
    auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    // The counter keeps names apart when two calls read the same clock value, as in pb-500-1.png
    // and pb-500-2.png.
    std::filesystem::path file =
        folder_ / (std::string(prefix) + std::to_string(stamp) + "-" + std::to_string(++counter_) + "." + std::string(extension));
    // O_EXCL|O_NOFOLLOW: never write through a name someone else placed here.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + file.string());
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    // write may take less than asked: with 4 of 10 bytes written, the next round starts at byte 4
    // with 6 left. Empty input leaves an empty file.
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            // Saved first, since close and unlink may overwrite errno.
            int error = errno;
            ::close(fd);
            ::unlink(file.c_str());
            throw std::system_error(error, std::generic_category(), "write " + file.string());
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(fd);
    return file;
}

void PasteboardSpool::release(const std::filesystem::path& file) {
    std::error_code gone;  // taken by the backend: nothing to do
    std::filesystem::remove(file, gone);
}

}  // namespace zent::shell
