#pragma once
// Listing pages kept per folder until the folder changes. Reading and sorting the entries of a
// folder is most of what a listing costs, while the folders themselves change rarely: a name
// added, removed or renamed moves the folder's modification time, and the page is made again.
// Used by one thread at a time.
#include "lanshare/Core/IndexPage.h"
#include "lanshare/Core/SharedFolder.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace lanshare {

class ListingCache {
public:
    explicit ListingCache(PageOptions options = {}) : options_(std::move(options)) {}

    // Enough for every folder a few visitors browse; the least recently shown goes first.
    static constexpr std::size_t maxFolders = 64;
    // A change within this long of a page being made may share its timestamp with it (file
    // systems keep coarse times, FAT two seconds): such a page is made again next time.
    static constexpr std::int64_t settleNs = 2'000'000'000;

    // The page of the folder at the decoded relative path, as indexPage makes it. Valid until
    // the next call.
    const std::string& page(const SharedFolder& folder, std::string_view relativePath);

private:
    struct Stamp {
        std::uint64_t device = 0, inode = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        bool settled = false;  // made long enough after the folder's last change to be trusted
        std::uint64_t lastUsed = 0;
        std::string page;
    };

    void makeRoom();

    PageOptions options_;
    std::unordered_map<std::string, Entry> entries_;  // by the folder's path beneath the shared one
    std::uint64_t uses_ = 0;
    std::string uncached_;
};

}  // namespace lanshare
