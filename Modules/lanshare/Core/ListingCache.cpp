#include "lanshare/Core/ListingCache.h"

#include "lanshare/Core/IndexPage.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>

namespace lanshare {
namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t wallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Everything that changes what a listing shows: names coming and going, sizes, and the folder
// itself going away.
constexpr std::uint32_t watchedChanges = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

ListingCache::ListingCache(PageOptions options)
    : options_(std::move(options)), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

ListingCache::~ListingCache() {
    if (inotify_ >= 0) ::close(inotify_);
}

const std::string& ListingCache::page(const SharedFolder& folder, std::string_view relativePath) {
    readChanges();
    ListedFolder listed = listedFolder(folder, relativePath);
    struct stat info {};
    if (!listed.handle || ::fstat(listed.handle.get(), &info) != 0) {
        // Nothing to key a page on (the shared folder is gone): made every time.
        ++made_;
        uncached_ = listingPage(folder, listed.relPath, options_);
        return uncached_;
    }
    const Stamp stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      nanoseconds(info.st_mtim)};
    auto found = entries_.find(listed.relPath);
    if (found != entries_.end() && found->second.settled && !found->second.changed && found->second.stamp == stamp &&
        stillShown(folder, listed.relPath, listed.handle.get(), found->second)) {
        found->second.lastUsed = ++uses_;
        return found->second.page;
    }
    if (found == entries_.end()) {
        makeRoom();
        found = entries_.emplace(listed.relPath, Entry{}).first;
    }
    Entry& entry = found->second;
    // Watched before reading, and the time taken before reading: a change while reading then
    // shows next time.
    if (entry.stamp.device != stamp.device || entry.stamp.inode != stamp.inode) forget(entry);
    watch(entry, listed.handle.get());
    entry.changed = false;
    const std::int64_t made = wallClockNs();
    ++made_;
    entry.page = listingPage(folder, listed.relPath, options_, &entry.listed);
    entry.stamp = stamp;
    entry.settled = made - stamp.modifiedNs >= settleNs;
    entry.lastUsed = ++uses_;
    return entry.page;
}

bool ListingCache::stillShown(const SharedFolder& folder, const std::string& relPath, int at, const Entry& entry) const {
    return std::all_of(entry.listed.begin(), entry.listed.end(), [&](const ListedEntry& shown) {
        if (entry.watch >= 0 && !shown.link) return true;
        return listedEntry(folder, relPath, at, shown.name) == shown;
    });
}

void ListingCache::watch(Entry& entry, int at) {
    if (inotify_ < 0 || entry.watch >= 0) return;
    // The folder as it is open now, whatever its name has become meanwhile.
    const std::string path = "/proc/self/fd/" + std::to_string(at);
    entry.watch = ::inotify_add_watch(inotify_, path.c_str(), watchedChanges);
}

void ListingCache::forget(Entry& entry) {
    if (entry.watch < 0) return;
    // One folder reached by two paths has one watch; it goes with the last page that needs it.
    const int watch = entry.watch;
    entry.watch = -1;
    const bool shared = std::any_of(entries_.begin(), entries_.end(), [&](const auto& item) { return item.second.watch == watch; });
    if (!shared) ::inotify_rm_watch(inotify_, watch);
}

void ListingCache::readChanges() {
    if (inotify_ < 0) return;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An overflowed queue may have lost any folder's change.
            const bool all = event->mask & IN_Q_OVERFLOW;
            for (auto& [path, entry] : entries_) {
                if (!all && entry.watch != event->wd) continue;
                entry.changed = true;
                // The kernel ended this watch (the folder is gone): a new one is made with the page.
                if (event->mask & IN_IGNORED) entry.watch = -1;
            }
        }
    }
}

void ListingCache::makeRoom() {
    if (entries_.size() < maxFolders) return;
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.lastUsed < b.second.lastUsed;
    });
    Entry leaving = std::move(oldest->second);
    entries_.erase(oldest);
    forget(leaving);
}

}  // namespace lanshare
