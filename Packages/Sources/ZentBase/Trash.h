#pragma once
// The freedesktop.org Trash: the file under files/ and its origin and date under
// info/<name>.trashinfo, so any desktop can restore it. An item on the home disk goes to the
// user's Trash, $XDG_DATA_HOME/Trash (default ~/.local/share/Trash); an item on another disk
// goes to that disk's own Trash, as file managers do, so nothing is copied across disks.
#include <chrono>
#include <stdexcept>
#include <string>

#include <sys/types.h>

namespace zent {

class PinnedItem;

// An item that could not be trashed; the message says why, in one line for the user.
class TrashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string trashFolder();

// The user's Trash on the disk mounted at `topdir`: $topdir/.Trash/$uid when $topdir/.Trash is
// a real folder with the sticky bit, else $topdir/.Trash-$uid; a missing one is created 0700.
// A folder owned by someone else or replaced by a link is never used. Throws TrashError.
std::string diskTrashFolder(const std::string& topdir, uid_t uid);

// The top folder of the disk that holds `path` (the item itself is not followed).
std::string diskTopOf(const std::string& path);

// Moves the item (a link is moved, not its target) into the Trash of its disk. The path is
// looked up once, by the kernel: a ".." after a link leads where the link points, never where
// the text without it would. Throws TrashError.
void trashItem(const std::string& path, std::chrono::system_clock::time_point now);
// The same for an item already pinned, so that the item a caller checked is the one moved;
// should the name in its folder have been given to another item meanwhile, nothing stays moved.
void trashItem(const PinnedItem& item, std::chrono::system_clock::time_point now);

// trashItem that answers false instead of throwing.
bool moveToTrash(const std::string& path, std::chrono::system_clock::time_point now);

}  // namespace zent
