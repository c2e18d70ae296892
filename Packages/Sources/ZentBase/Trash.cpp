#include "ZentBase/Trash.h"

#include "ZentBase/FileMoves.h"
#include "ZentBase/PathNames.h"
#include "ZentBase/PinnedItem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zent {
namespace {

// Path= holds the original path percent-encoded, "/" kept, as the trash format asks.
std::string percentEncode(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string reason(int code) { return std::strerror(code); }

std::optional<struct stat> lstatOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// A folder of ours that nobody else can have planted: created 0700 when missing, and then a
// real folder (no link) owned by the user.
void ownFolder(const std::string& path, uid_t uid) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw TrashError("无法创建废纸篓 " + path + ":" + reason(errno));
    auto st = lstatOf(path);
    if (!st || !S_ISDIR(st->st_mode) || st->st_uid != uid) throw TrashError("废纸篓 " + path + " 不可信,未使用");
}

// The device of the nearest existing folder on the way up: the home Trash may not exist yet.
dev_t deviceOfNearest(std::string path) {
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        if (path == "/") return 0;
        path = parentOf(path);
    }
}

// The top folder of the disk that holds the resolved folder `folder`.
std::string topOfDiskHolding(std::string folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return folder;
    const dev_t device = st.st_dev;
    while (folder != "/") {
        const std::string up = parentOf(folder);
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        folder = up;
    }
    return folder;
}

struct Place {
    std::string folder;
    std::string topdir;  // "" for the home Trash, whose Path= is absolute
};

Place placeFor(const std::string& itemFolder, const struct stat& item) {
    const std::string home = trashFolder();
    if (deviceOfNearest(home) == item.st_dev) return {home, ""};
    const std::string topdir = topOfDiskHolding(itemFolder);
    return {diskTrashFolder(topdir, ::geteuid()), topdir};
}

bool sameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string trashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return joinPath(data, "Trash");
    const char* home = std::getenv("HOME");
    return joinPath(joinPath(home ? home : "/", ".local/share"), "Trash");
}

std::string diskTrashFolder(const std::string& topdir, uid_t uid) {
    const std::string shared = joinPath(topdir, ".Trash");
    // The shared folder counts only when it is a real sticky folder: otherwise anyone could
    // read or swap another user's trashed files, and it is passed over.
    if (auto st = lstatOf(shared); st && S_ISDIR(st->st_mode) && (st->st_mode & S_ISVTX)) {
        const std::string mine = joinPath(shared, std::to_string(uid));
        try {
            ownFolder(mine, uid);
            return mine;
        } catch (const TrashError&) {
            // falls through to the per-user folder
        }
    }
    const std::string own = joinPath(topdir, ".Trash-" + std::to_string(uid));
    ownFolder(own, uid);
    return own;
}

std::string diskTopOf(const std::string& path) {
    try {
        return topOfDiskHolding(PinnedItem(path).folderPath());
    } catch (const std::system_error&) {
        // Nothing there: the folder it would be in still tells the disk.
        return topOfDiskHolding(resolveLinks(parentOf(path)));
    }
}

void trashItem(const std::string& path, std::chrono::system_clock::time_point now) {
    std::optional<PinnedItem> item;
    try {
        item.emplace(path);
    } catch (const std::system_error& error) {
        throw TrashError("找不到 " + path + ":" + reason(error.code().value()));
    }
    trashItem(*item, now);
}

void trashItem(const PinnedItem& item, std::chrono::system_clock::time_point now) {
    if (item.name() == ".") throw TrashError("系统根目录不能移到废纸篓");
    const std::string itemFolder = item.folderPath(), path = item.path();
    const Place place = placeFor(itemFolder, item.status());
    const std::string files = joinPath(place.folder, "files"), info = joinPath(place.folder, "info");
    if (place.topdir.empty()) {
        std::error_code error;
        if (!makeFolders(files, error) || !makeFolders(info, error))
            throw TrashError("无法创建废纸篓 " + place.folder + ":" + error.message());
    } else {
        ownFolder(files, ::geteuid());
        ownFolder(info, ::geteuid());
    }

    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // On a disk's own Trash the origin is kept relative to the disk, so it survives a remount elsewhere.
    std::string origin = path;
    if (!place.topdir.empty()) origin = place.topdir == "/" ? path.substr(1) : path.substr(place.topdir.size() + 1);
    const std::string body = "[Trash Info]\nPath=" + percentEncode(origin) + "\nDeletionDate=" + date + "\n";

    const std::string& base = item.name();
    std::string stem = base, ext;
    if (auto dot = base.rfind('.'); dot != std::string::npos && dot > 0) {
        stem = base.substr(0, dot);
        ext = base.substr(dot);
    }
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? base : stem + " " + std::to_string(n) + ext;
        std::string infoPath = joinPath(info, name + ".trashinfo");
        // Creating the info file exclusively claims the name against other trashing programs.
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw TrashError("无法写入废纸篓记录:" + reason(errno));
        }
        bool written = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
        written = ::close(fd) == 0 && written;
        if (!written) {
            ::unlink(infoPath.c_str());
            throw TrashError("无法写入废纸篓记录");
        }
        const std::string trashed = joinPath(files, name);
        if (moveNoReplaceAt(item.folder(), item.name(), AT_FDCWD, trashed)) {
            // The name may have been given to another item between the look and the move:
            // that one goes back where it was, and the pinned item is reported as not moved.
            auto moved = lstatOf(trashed);
            if (moved && sameNode(*moved, item.status())) return;
            if (moveNoReplaceAt(AT_FDCWD, trashed, item.folder(), item.name())) ::unlink(infoPath.c_str());
            throw TrashError("该项目在移动时被替换,未删除");
        }
        int code = errno;
        ::unlink(infoPath.c_str());
        if (code == EEXIST) continue;
        throw TrashError("无法移到废纸篓:" + reason(code));
    }
    throw TrashError("废纸篓里同名项目太多");
}

bool moveToTrash(const std::string& path, std::chrono::system_clock::time_point now) {
    try {
        trashItem(path, now);
        return true;
    } catch (const TrashError&) {
        return false;
    }
}

}  // namespace zent
