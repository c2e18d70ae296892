#pragma once
// What a shelved path pointed at: device, inode, type and birth time, read without following a
// final link so that a link is itself. The birth time tells a node re-created under the old
// name even when the file system hands out the freed inode number again. The Trash takes a path only while the same thing is there, and never takes the
// system's root, the home folder, a folder holding the home folder or a mount point.
#include "shelf/Shared/ShelfTypes.h"

#include <optional>
#include <string>

namespace shelf {

struct ItemIdentity {
    std::int64_t dev = 0, ino = 0;
    std::string kind;       // "file", "dir", "link" or "other"
    std::int64_t born = 0;  // ns since 1970; 0 where the file system keeps no birth time
};

// None when nothing is at the path.
std::optional<ItemIdentity> identityOf(const std::string& path);
void stamp(ShelfItem& item, const ItemIdentity& identity);

// Why the item must not go to the Trash; none when it may. `home` is the user's home folder.
std::optional<std::string> refusalToTrash(const ShelfItem& item, const std::string& home);

// True for an item whose path is gone because its disk is detached: the nearest folder still
// there on the way up lies on another device than the item did.
bool onDetachedDisk(const ShelfItem& item);

}  // namespace shelf
