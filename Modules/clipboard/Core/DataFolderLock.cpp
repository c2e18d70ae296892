/*
 * Opens or creates the lock file and takes a non-blocking flock on its descriptor, which the
 * object keeps open until its destructor; a constructor that returns normally holds the lock.
 */
#include "clipboard/Core/DataFolderLock.h"

#include "clipboard/Core/ImageFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace clipboard {

DataFolderLock::DataFolderLock(const std::filesystem::path& dataDir) {
    std::filesystem::path file = dataDir / fileName;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, ImageFolder::fileMode);
    if (fd_ < 0) throw std::runtime_error("无法创建锁文件 " + file.string() + ":" + std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    // Saved before close, which may overwrite errno; the choice of message below depends on it.
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK)
        throw std::runtime_error("另一个剪贴板后端正在使用数据目录 " + dataDir.string() + ",退出");
    throw std::runtime_error("无法锁定数据目录 " + dataDir.string() + ":" + std::strerror(error));
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace clipboard
