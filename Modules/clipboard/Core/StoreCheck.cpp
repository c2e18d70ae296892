#include "clipboard/Core/StoreCheck.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <system_error>

namespace clipboard {
namespace {

// Device and inode of the file, "" when it cannot be looked at.
std::string identityOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return "";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace

StoreCheck::StoreCheck(const std::filesystem::path& database)
    : database_(database), note_(database.parent_path() / noteName) {
    std::ifstream in(note_);
    std::string identity;
    std::int64_t checkedAt = -1;
    if (!(in >> identity >> checkedAt) || checkedAt < 0) return;
    std::string current = identityOf(database_);
    if (!current.empty() && identity == current) checkedAtMs_ = checkedAt;
}

void StoreCheck::passed(std::int64_t nowMs) {
    std::string identity = identityOf(database_);
    if (identity.empty()) return;
    // Not forced to disk: a note lost or cut short in a crash only costs one more check.
    std::filesystem::path written = note_;
    written += ".new";
    {
        std::ofstream out(written, std::ios::trunc);
        out << identity << ' ' << nowMs << '\n';
        if (!out.flush()) return;
    }
    std::error_code error;
    std::filesystem::rename(written, note_, error);
    if (!error) checkedAtMs_ = nowMs;
}

void StoreCheck::failed() {
    std::error_code ignored;
    std::filesystem::remove(note_, ignored);
    checkedAtMs_ = -1;
}

}  // namespace clipboard
