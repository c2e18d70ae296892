#pragma once
// The shelf list: references to files and folders, newest first, kept only in shelf.json.
// Nothing is cached, so a file changed from outside is seen by the next operation; each
// operation reads, changes and writes the file under one lock, so concurrent requests cannot
// lose each other's changes.
#include "shelf/Shared/ShelfTypes.h"

#include "ZentModuleRuntime/Clock.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace shelf {

class ShelfStore {
public:
    // Moves one file-system item to the Trash; false when it could not.
    using Trash = std::function<bool(const std::string& path)>;
    using Log = std::function<void(std::string_view line)>;

    ShelfStore(std::filesystem::path url, const zent::Clock& clock, Trash trash, Log log);

    std::vector<ShelfItem> add(const std::vector<std::string>& paths);
    // Drops the items whose path no longer exists, rewriting the file only then.
    std::vector<ShelfItem> list();
    std::vector<ShelfItem> remove(const std::string& id);
    // "delete" moves every listed item to the Trash first; every mode empties the list.
    std::vector<ShelfItem> clear(const std::string& mode);

private:
    // A missing, unreadable or undecodable file reads as an empty list and is left as it is.
    std::vector<ShelfItem> read() const;
    void write(const std::vector<ShelfItem>& items);
    ShelfItem makeItem(const std::string& path, bool isDir);

    const std::filesystem::path url_;
    const zent::Clock& clock_;
    Trash trash_;
    Log log_;
    std::mutex lock_;
    std::int64_t seq_ = 0;
};

// The part of the last component after its last dot, lower-cased; "" without a dot.
std::string extensionOf(const std::string& name);

}  // namespace shelf
