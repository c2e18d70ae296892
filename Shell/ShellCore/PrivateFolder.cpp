#include "ShellCore/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace zent::shell {

void makePrivateFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        // mkdir's mode holds from the first moment, where create_directories would make it
        // 0755 and leave a window before a chmod.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw fs::filesystem_error("mkdir", partial, std::error_code(errno, std::generic_category()));
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw fs::filesystem_error("not a folder", folder, std::make_error_code(std::errc::not_a_directory));
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw fs::filesystem_error("chmod", folder, std::error_code(errno, std::generic_category()));
}

void makePrivateFile(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!file.parent_path().empty()) makePrivateFolder(folder);
    // A write killed half-way leaves its temporary beside the file, secrets and all.
    std::string stale = "." + file.filename().string() + ".tmp";
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error))
        if (item.path().filename().string().rfind(stale, 0) == 0) fs::remove(item.path(), error);
    // A file of an earlier version may still be open to others.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
}

}  // namespace zent::shell
