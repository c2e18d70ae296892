#include "vibeusage/Core/LogTree.h"

#include <sys/stat.h>

namespace vibeusage {
namespace {

// What a folder of the tree reports: files written, created, touched, moved or removed, and
// its own end. Folders inside the tree are never links (the walk does not follow them).
constexpr std::uint32_t folderEvents = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A folder on the way to a missing root: only its entries coming and going matter.
constexpr std::uint32_t wayEvents = IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR;

}  // namespace

void LogTree::watchWith(int inotifyFd) {
    std::lock_guard guard(lock_);
    inotify_ = inotifyFd;
    walkNeeded_ = true;
}

bool LogTree::watched() const {
    std::lock_guard guard(lock_);
    return inotify_ >= 0 && complete_;
}

bool LogTree::watchFolder(const std::filesystem::path& folder) {
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), folderEvents);
    if (wd < 0) return false;  // out of watches, or unreadable: this tree is walked at every listing
    folders_[wd] = folder;
    return true;
}

void LogTree::watchWayTo() {
    // From the base down to the last folder that exists; each reports the next name's arrival.
    // The watches stay while the root exists, so that a root moved away and made anew is seen.
    std::filesystem::path folder = base_;
    const std::filesystem::path rest = root_.lexically_relative(base_);
    if (rest.empty() || *rest.begin() == "..") {
        complete_ = false;  // a root outside the base: nothing to wait on
        return;
    }
    for (const std::filesystem::path& name : rest) {
        const int wd = ::inotify_add_watch(inotify_, folder.c_str(), wayEvents);
        if (wd < 0) {
            // A missing base cannot be waited for.
            complete_ = false;
            return;
        }
        wayTo_[wd] = name.string();
        folder /= name;
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    }
}

void LogTree::walk() {
    files_.clear();
    changed_.clear();
    walkNeeded_ = false;
    complete_ = true;
    if (inotify_ >= 0) {
        watchWayTo();
        // Before the walk, so that a file made during it brings an event.
        if (!watchFolder(root_)) {
            struct stat info {};
            // A missing root is waited for on the way to it; one that cannot be watched is walked.
            if (::stat(root_.c_str(), &info) == 0) complete_ = false;
        }
    }
    walkLogTree(
        root_,
        [this](const std::filesystem::path& folder) {
            if (inotify_ >= 0 && !watchFolder(folder)) complete_ = false;
        },
        [this](const std::filesystem::path& path, const FileFacts& facts) { files_[path.string()] = facts; });
}

void LogTree::list(const std::filesystem::path& root, const std::filesystem::path& base, std::int64_t cutoffMs,
                   std::vector<LogFile>& into) {
    std::lock_guard guard(lock_);
    if (root != root_ || base != base_) {
        root_ = root;
        base_ = base;
        walkNeeded_ = true;
    }
    if (inotify_ < 0 || !complete_ || walkNeeded_) {
        walk();
    } else {
        for (const std::string& path : changed_) {
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                files_[path] = fileFacts(path).value_or(FileFacts{});
            else
                files_.erase(path);
        }
        changed_.clear();
    }
    for (const auto& [path, facts] : files_)
        if (facts.mtimeMs >= cutoffMs) into.push_back({path, facts.size});
}

bool LogTree::take(const inotify_event& event) {
    std::lock_guard guard(lock_);
    if (event.mask & IN_Q_OVERFLOW) {
        walkNeeded_ = true;  // events were lost: only a walk knows the tree now
        return true;
    }
    const std::string name = event.len > 0 ? std::string(event.name) : std::string();
    if (auto way = wayTo_.find(event.wd); way != wayTo_.end()) {
        if (event.mask & IN_IGNORED) {
            wayTo_.erase(way);
            return false;
        }
        if (name != way->second) return false;
        walkNeeded_ = true;
        return true;
    }
    auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return false;
    if (event.mask & IN_IGNORED) {
        folders_.erase(folder);
        return false;
    }
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // Below the root its parent reports it too; the root's own end needs a walk.
        if (folder->second != root_) return false;
        walkNeeded_ = true;
        return true;
    }
    if (event.mask & IN_ISDIR) {
        if (!(event.mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE))) return false;
        // A new project's folder: it is watched and listed by the walk.
        walkNeeded_ = true;
        return true;
    }
    const std::filesystem::path path = folder->second / name;
    if (!isJSONL(path)) return false;
    changed_.insert(path.string());
    return true;
}

}  // namespace vibeusage
