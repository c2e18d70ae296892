#pragma once
// One file-system item held by its folder: the folder is opened once, and every later look at
// the item and every move of it goes through that descriptor. A path whose folder part passes
// through a link or ".." is thus resolved by the kernel exactly once, and a check made on the
// item and the move that follows meet the same object, never another one that the same text
// would name after the links on the way changed.
#include <cstdint>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace zent {

class PinnedItem {
public:
    // Opens the folder that holds `path` and looks at the item without following a final link.
    // A path ending in "/", "." or ".." names its folder through the links on the way, so it is
    // resolved whole first. The root pins as "." in "/". Throws std::system_error (ENOENT when
    // nothing is there).
    explicit PinnedItem(const std::string& path);
    ~PinnedItem();
    PinnedItem(PinnedItem&& other) noexcept;
    PinnedItem& operator=(PinnedItem&&) = delete;
    PinnedItem(const PinnedItem&) = delete;
    PinnedItem& operator=(const PinnedItem&) = delete;

    // The opened folder (O_PATH) and the item's name in it.
    int folder() const { return folder_; }
    const std::string& name() const { return name_; }
    // The item itself as it was when pinned (a link is the link).
    const struct stat& status() const { return status_; }
    // Birth time in ns since 1970; 0 where the file system keeps none.
    std::int64_t bornNs() const { return born_; }

    // The item as it is now, a final link followed or not; none when it is gone.
    std::optional<struct stat> look(bool followLink) const;

    // Where the folder is now, links resolved, and the item's full path in it.
    std::string folderPath() const;
    std::string path() const;

private:
    int folder_ = -1;
    std::string folderText_;  // as opened: the fallback name where /proc cannot tell
    std::string name_;
    struct stat status_ {};
    std::int64_t born_ = 0;
};

// True for a regular file, a folder or a link: the kinds of item a user keeps and moves.
bool isPlainKind(mode_t mode);

}  // namespace zent
