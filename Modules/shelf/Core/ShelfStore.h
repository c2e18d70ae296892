#pragma once
// The shelf list: references to files and folders, newest first, kept only in shelf.json.
// Nothing is cached, so a file changed from outside is seen by the next operation; each
// operation reads, changes and writes the file under one lock, so concurrent requests cannot
// lose each other's changes.
#include "shelf/Shared/ShelfTypes.h"

#include "ZentBase/Clock.h"
#include "ZentBase/PinnedItem.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace shelf {

class ShelfStore {
public:
    // Moves the pinned item to the Trash; throws an exception saying why it could not.
    using Trash = std::function<void(const zent::PinnedItem& item)>;
    using Log = std::function<void(std::string_view line)>;

    ShelfStore(std::filesystem::path url, const zent::Clock& clock, Trash trash, Log log, std::string home);

    // Each path is kept with its folder resolved once, now: links and ".." on the way are
    // looked up by the kernel here and never again, so the item listed is the one found.
    // Throws zent::RPCError (invalid params) for a relative path or for a device, pipe or
    // socket, before anything is added.
    std::vector<ShelfItem> add(const std::vector<std::string>& paths);
    // Drops the items whose path no longer exists, rewriting the file only then; an item whose
    // disk is detached stays, marked missing.
    std::vector<ShelfItem> list();
    std::vector<ShelfItem> remove(const std::string& id);
    // "delete" moves the listed items to the Trash, each only while its path still holds what
    // was added; the items that could not go stay listed and come back with the reason. Every
    // other mode empties the list.
    std::vector<ShelfItem> clear(const std::string& mode);

private:
    // A missing or unreadable file reads as an empty list. A damaged one gives the items that
    // still decode, and is set aside as shelf.json.bad-<ms> before the next write replaces it.
    std::vector<ShelfItem> read();
    void write(std::vector<ShelfItem> items);
    ShelfItem makeItem(std::string path, const zent::PinnedItem& found, const struct stat& followed);

    const std::filesystem::path url_;
    const zent::Clock& clock_;
    Trash trash_;
    Log log_;
    const std::string home_;
    std::mutex lock_;
    bool damaged_ = false;  // the file last read held something that did not decode
    std::int64_t seq_ = 0;
};

// The part of the last component after its last dot, lower-cased; "" without a dot.
std::string extensionOf(const std::string& name);

}  // namespace shelf
