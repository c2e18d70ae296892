#include "lanshare/Core/ListingCache.h"

#include "lanshare/Core/IndexPage.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

namespace lanshare {
namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t wallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

const std::string& ListingCache::page(const SharedFolder& folder, std::string_view relativePath) {
    ListedFolder listed = listedFolder(folder, relativePath);
    struct stat info {};
    if (!listed.handle || ::fstat(listed.handle.get(), &info) != 0) {
        // Nothing to key a page on (the shared folder is gone): made every time.
        uncached_ = listingPage(folder, listed.relPath, options_);
        return uncached_;
    }
    const Stamp stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      nanoseconds(info.st_mtim)};
    auto found = entries_.find(listed.relPath);
    if (found != entries_.end() && found->second.settled && found->second.stamp == stamp) {
        found->second.lastUsed = ++uses_;
        return found->second.page;
    }
    if (found == entries_.end()) {
        makeRoom();
        found = entries_.emplace(listed.relPath, Entry{}).first;
    }
    Entry& entry = found->second;
    // The time is taken before reading: a change while reading then counts as too recent.
    const std::int64_t made = wallClockNs();
    entry.page = listingPage(folder, listed.relPath, options_);
    entry.stamp = stamp;
    entry.settled = made - stamp.modifiedNs >= settleNs;
    entry.lastUsed = ++uses_;
    return entry.page;
}

void ListingCache::makeRoom() {
    if (entries_.size() < maxFolders) return;
    entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.lastUsed < b.second.lastUsed;
    }));
}

}  // namespace lanshare
