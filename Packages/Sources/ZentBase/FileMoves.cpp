/*
 * Creates folders and moves files without overwriting, by one rename where the file system can
 * refuse an existing target and otherwise by a hard link followed by removal of the old name.
 */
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
    return moveNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

bool moveNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Other errors, such as EEXIST for a taken name, are final; these two can mean that the flag
    // or the call is not supported.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: a hard link fails on an existing target too.
    struct stat st {};
    if (::fstatat(fromFolder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // Directories cannot be hard-linked, so the fallback refuses them.
    if (S_ISDIR(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) return false;
    if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
        // The file has both names now. The new one is taken back, and errno is saved first because
        // that unlink may change it.
        int code = errno;
        ::unlinkat(toFolder, to.c_str(), 0);
        errno = code;
        return false;
    }
    return true;
}

}  // namespace zent
