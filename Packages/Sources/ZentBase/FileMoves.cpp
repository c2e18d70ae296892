#include "ZentBase/FileMoves.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zent {

bool makeFolders(const std::string& path, std::error_code& error) {
    std::filesystem::create_directories(path, error);
    if (error) return false;
    return std::filesystem::is_directory(path, error);
}

bool moveNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: a hard link fails on an existing target too.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        int code = errno;
        ::unlink(to.c_str());
        errno = code;
        return false;
    }
    return true;
}

}  // namespace zent
