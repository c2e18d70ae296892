#include "shelf/Core/ItemIdentity.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace shelf {
namespace {

std::string kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "link";
    if (S_ISDIR(mode)) return "dir";
    if (S_ISREG(mode)) return "file";
    return "other";
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

bool sameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the folder `path` is `item` or holds it somewhere below (links on the way followed).
bool isOrHolds(const struct stat& item, std::string path) {
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && sameNode(st, item)) return true;
        if (path == "/" || path.empty()) return false;
        path = parentOf(path);
    }
}

}  // namespace

std::optional<ItemIdentity> identityOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    ItemIdentity identity{static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino), kindOf(st.st_mode)};
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        identity.born = static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
    return identity;
}

void stamp(ShelfItem& item, const ItemIdentity& identity) {
    item.dev = identity.dev;
    item.ino = identity.ino;
    item.kind = identity.kind;
    if (identity.born) item.born = identity.born;
}

std::optional<std::string> refusalToTrash(const ShelfItem& item, const std::string& home) {
    if (item.path.empty() || item.path.front() != '/') return "不是绝对路径,未删除";
    if (!item.dev || !item.ino || !item.kind) return "加入时未记录文件身份,未删除";
    const auto now = identityOf(item.path);
    if (!now) return "找不到该项目";
    if (now->dev != *item.dev || now->ino != *item.ino || now->kind != *item.kind || (item.born && now->born != *item.born))
        return "该路径已不是加入时的那个项目,未删除";
    struct stat st {};
    if (::lstat(item.path.c_str(), &st) != 0) return "找不到该项目";
    if (S_ISDIR(st.st_mode)) {
        struct stat up {};
        const std::string parent = parentOf(item.path);
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev || sameNode(up, st))
            return "这是系统根目录或挂载点,未删除";
        if (!home.empty() && isOrHolds(st, home)) return "这是主目录或包含主目录,未删除";
    }
    return std::nullopt;
}

bool onDetachedDisk(const ShelfItem& item) {
    if (!item.dev || item.path.empty() || item.path.front() != '/') return false;
    std::string folder = item.path;
    struct stat st {};
    do {
        folder = parentOf(folder);
    } while (::stat(folder.c_str(), &st) != 0 && folder != "/");
    return static_cast<std::int64_t>(st.st_dev) != *item.dev;
}

}  // namespace shelf
