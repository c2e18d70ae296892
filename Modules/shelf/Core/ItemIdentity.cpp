/*
 * Ties a shelved path to the file system node found there, so that a later deletion can tell
 * whether the node is still the same. identityOf reads the identity from a pinned item and stamp
 * stores it in the list's record; refusalToTrash takes it afresh and compares before it looks at
 * kind, mount points and home. onDetachedDisk serves the paths that no longer lead anywhere.
 */
#include "shelf/Core/ItemIdentity.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace shelf {
namespace {

// These words are stored in the list and compared later, so changing one would make items already
// listed be refused.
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

// Inode numbers are unique only within one device, so both must match.
bool sameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the folder `path` is `item` or holds it somewhere below (links on the way followed).
bool isOrHolds(const struct stat& item, std::string path) {
    // With home /home/u and item /home, the first round compares /home/u and the second finds
    // /home. parentOf ends at "/", which ends the loop.
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && sameNode(st, item)) return true;
        if (path == "/" || path.empty()) return false;
        path = parentOf(path);
    }
}

}  // namespace

ItemIdentity identityOf(const zent::PinnedItem& item) {
    const struct stat& st = item.status();
    return {static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino), kindOf(st.st_mode), item.bornNs()};
}

void stamp(ShelfItem& item, const ItemIdentity& identity) {
    item.dev = identity.dev;
    item.ino = identity.ino;
    item.kind = identity.kind;
    // Zero means no birth time is known; born then stays unset and refusalToTrash leaves it out of
    // the comparison.
    if (identity.born) item.born = identity.born;
}

std::optional<zent::PinnedItem> pinned(const std::string& path) {
    try {
        return std::optional<zent::PinnedItem>(std::in_place, path);
    } catch (const std::system_error&) {
        return std::nullopt;  // nothing there, or a folder on the way that cannot be entered
    }
}

std::optional<std::string> refusalToTrash(const ShelfItem& item, const zent::PinnedItem& found, const std::string& home) {
    if (item.path.empty() || item.path.front() != '/') return "不是绝对路径,未删除";
    if (!item.dev || !item.ino || !item.kind) return "加入时未记录文件身份,未删除";
    const ItemIdentity now = identityOf(found);
    if (now.dev != *item.dev || now.ino != *item.ino || now.kind != *item.kind || (item.born && now.born != *item.born))
        return "该路径已不是加入时的那个项目,未删除";
    const struct stat& st = found.status();
    if (!zent::isPlainKind(st.st_mode)) return "不是文件、文件夹或链接,未删除";
    if (S_ISDIR(st.st_mode)) {
        // A mount point lies on another device than its parent, and the root is its own parent.
        struct stat up {};
        if (found.name() == "." || ::fstat(found.folder(), &up) != 0 || up.st_dev != st.st_dev || sameNode(up, st))
            return "这是系统根目录或挂载点,未删除";
        if (!home.empty() && isOrHolds(st, home)) return "这是主目录或包含主目录,未删除";
    }
    return std::nullopt;
}

bool onDetachedDisk(const ShelfItem& item) {
    if (!item.dev || item.path.empty() || item.path.front() != '/') return false;
    std::string folder = item.path;
    struct stat st {};
    // For /media/disk/a.txt with the disk gone, the climb may stop at /media, on another device. A
    // file merely deleted leaves its folder on the recorded device, which gives false.
    do {
        folder = parentOf(folder);
    } while (::stat(folder.c_str(), &st) != 0 && folder != "/");
    return static_cast<std::int64_t>(st.st_dev) != *item.dev;
}

}  // namespace shelf
