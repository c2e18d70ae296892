#include "vibeusage/Core/LogTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <cstring>

namespace vibeusage {
namespace {

// What a folder of the tree reports: files written, created, touched, moved or removed, and
// its own end. Folders inside the tree are never links (the walk does not follow them).
constexpr std::uint32_t folderEvents = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A folder on the way to a missing root: only its entries coming and going matter.
constexpr std::uint32_t wayEvents = IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR;
// A folder between the home folder and a root that exists: only its own end or move matters.
// The home folder itself is not watched then, so files made there wake nobody.
constexpr std::uint32_t waySelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

LogTree::~LogTree() {
    if (inotify_ >= 0) ::close(inotify_);
}

bool LogTree::watch() {
    std::lock_guard guard(lock_);
    if (inotify_ >= 0) return true;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        std::cerr << "vibeusage: no inotify (" << std::strerror(errno) << "), the logs are listed at every scan\n";
        return false;
    }
    walkNeeded_ = true;
    return true;
}

bool LogTree::drain() {
    std::lock_guard guard(lock_);
    if (inotify_ < 0) return false;
    bool relevant = false;
    alignas(inotify_event) char buffer[16 << 10];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: all read
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            relevant = take(*event) || relevant;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return relevant;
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
    for (const auto& [wd, name] : wayTo_) ::inotify_rm_watch(inotify_, wd);
    wayTo_.clear();
    const std::filesystem::path rest = root_.lexically_relative(base_);
    if (rest.empty() || *rest.begin() == "..") {
        complete_ = false;  // a root outside the base: nothing to wait on
        return;
    }
    std::vector<std::filesystem::path> way{base_};  // the base and the folders below it that exist
    for (const std::filesystem::path& name : rest) {
        const std::filesystem::path next = way.back() / name;
        struct stat info {};
        if (::stat(next.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) break;
        way.push_back(next);
    }
    if (way.back() == root_) {
        // Seen from the root's own watch the tree looks the same when a folder above it is
        // moved away: those folders report their moves.
        for (std::size_t i = 1; i + 1 < way.size(); ++i)
            if (const int wd = ::inotify_add_watch(inotify_, way[i].c_str(), waySelfEvents); wd >= 0)
                wayTo_[wd] = std::string();
            else
                complete_ = false;
        return;
    }
    // Each folder that exists reports the arrival of the next name; a missing base cannot be
    // waited for.
    auto name = rest.begin();
    for (const std::filesystem::path& folder : way) {
        const int wd = ::inotify_add_watch(inotify_, folder.c_str(), wayEvents);
        if (wd < 0) {
            complete_ = false;
            return;
        }
        wayTo_[wd] = (name++)->string();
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
    rootListed_ = walkLogTree(
        root_,
        [this](const std::filesystem::path& folder) {
            if (inotify_ >= 0 && !watchFolder(folder)) complete_ = false;
        },
        [this](const std::filesystem::path& path, const FileFacts& facts) { files_[path.string()] = facts; });
}

bool LogTree::list(const std::filesystem::path& root, const std::filesystem::path& base, std::int64_t cutoffMs,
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
    return rootListed_;
}

bool LogTree::take(const inotify_event& event) {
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
        if (!(event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && name != way->second) return false;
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
