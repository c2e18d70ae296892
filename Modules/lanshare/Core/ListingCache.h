#pragma once
// Listing pages kept per folder until the folder changes. Reading, normalising and sorting the
// names of a folder and writing the page is most of what a listing costs, while the folders
// themselves change rarely. A kept page is shown again while the folder's modification time
// stays and inotify has said nothing of the folder since: a file written in place leaves that
// time alone but not the watch. Where no watch can be had, each entry of a kept page is looked
// at again instead (one stat each). Links are always looked at again: what they reach may lie
// in another folder. Used by one thread at a time.
#include "lanshare/Core/IndexPage.h"
#include "lanshare/Core/SharedFolder.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lanshare {

class ListingCache {
public:
    explicit ListingCache(PageOptions options = {});
    ~ListingCache();
    ListingCache(const ListingCache&) = delete;
    ListingCache& operator=(const ListingCache&) = delete;

    // Enough for every folder a few visitors browse; the least recently shown goes first.
    static constexpr std::size_t maxFolders = 64;
    // A change within this long of a page being made may share its timestamp with it (file
    // systems keep coarse times, FAT two seconds): such a page is made again next time.
    static constexpr std::int64_t settleNs = 2'000'000'000;

    // The page of the folder at the decoded relative path, as indexPage makes it. Valid until
    // the next call.
    const std::string& page(const SharedFolder& folder, std::string_view relativePath);

    // How many pages were made rather than shown again.
    std::uint64_t pagesMade() const { return made_; }

private:
    struct Stamp {
        std::uint64_t device = 0, inode = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        bool settled = false;  // made long enough after the folder's last change to be trusted
        bool changed = false;  // the watch saw a change since the page was made
        int watch = -1;        // inotify's watch on the folder, -1 without
        std::uint64_t lastUsed = 0;
        std::string page;
        std::vector<ListedEntry> listed;  // as the page shows them
    };

    // Marks the pages whose folders the watches saw change.
    void readChanges();
    bool stillShown(const SharedFolder& folder, const std::string& relPath, int at, const Entry& entry) const;
    void watch(Entry& entry, int at);
    void forget(Entry& entry);
    void makeRoom();

    PageOptions options_;
    int inotify_ = -1;
    std::unordered_map<std::string, Entry> entries_;  // by the folder's path beneath the shared one
    std::uint64_t uses_ = 0;
    std::uint64_t made_ = 0;
    std::string uncached_;
};

}  // namespace lanshare
