#pragma once
// What a shelved path pointed at: device, inode, type and birth time, read without following a
// final link so that a link is itself. The birth time tells a node re-created under the old
// name even when the file system hands out the freed inode number again. The Trash takes an
// item only while the same thing is there, and never takes the system's root, the home folder,
// a folder holding the home folder, a mount point, or anything but a file, folder or link.
#include "shelf/Shared/ShelfTypes.h"

#include "ZentBase/PinnedItem.h"

#include <optional>
#include <string>

namespace shelf {

struct ItemIdentity {
    std::int64_t dev = 0, ino = 0;
    std::string kind;       // "file", "dir", "link" or "other"
    std::int64_t born = 0;  // ns since 1970; 0 where the file system keeps no birth time
};

ItemIdentity identityOf(const zent::PinnedItem& item);
void stamp(ShelfItem& item, const ItemIdentity& identity);

// The item at the path, pinned by its folder; none when nothing is there.
std::optional<zent::PinnedItem> pinned(const std::string& path);

// Why the pinned item must not go to the Trash as the shelf's `item`; none when it may. `home`
// is the user's home folder.
std::optional<std::string> refusalToTrash(const ShelfItem& item, const zent::PinnedItem& found, const std::string& home);

// True for an item whose path is gone because its disk is detached: the nearest folder still
// there on the way up lies on another device than the item did.
bool onDetachedDisk(const ShelfItem& item);

}  // namespace shelf
