#pragma once
// The store's images/ folder: the only place the backend creates or removes image files.
// Every file in it is private to the user (0600), every name is taken exclusively, and a path
// that lies anywhere else is never removed, whatever a row says.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace clipboard {

// True when `file` is an absolute path naming an entry directly inside `folder` (links in the
// folder's own path resolved, the entry itself not).
bool liesDirectlyIn(const std::filesystem::path& file, const std::filesystem::path& folder);

class ImageFolder {
public:
    static constexpr unsigned fileMode = 0600;
    static constexpr unsigned folderMode = 0700;
    // Copies are written under this prefix and renamed into place once complete; a name with it
    // is a copy that a killed process never finished.
    static constexpr const char* partialPrefix = ".partial-";

    // Creates the folder (and missing parents) when needed; a failure shows later as failed moves.
    explicit ImageFolder(std::filesystem::path dir);

    const std::filesystem::path& dir() const { return dir_; }

    // Takes the shell's image file in as clip_<ts>.png, or clip_<ts>_<n>.png when that name is
    // taken: moved, or copied and then removed when a move is impossible. None when the path is
    // not a regular file of ours (a link, a folder, a device, another user's file) or neither
    // way works.
    std::optional<std::filesystem::path> takeIn(const std::filesystem::path& source, std::int64_t ts) const;

    // Copies a file in under the given name, complete or not at all: written under a partial
    // name, flushed to disk, then renamed. False when the name exists or the copy fails.
    bool copyIn(const std::filesystem::path& source, const std::string& name) const;

    // An empty file thumb_<ts>.png (or thumb_<ts>_<n>.png), created exclusively; the caller
    // writes to the descriptor and closes it.
    struct NewFile {
        std::filesystem::path path;
        int fd = -1;
    };
    // The file counts as being written until finished() is called with its path, so that a
    // sweep for unowned files leaves it alone.
    std::optional<NewFile> createThumbnail(std::int64_t ts) const;
    // An empty text_<id>.txt for handing a text too large for one message to the shell; marked
    // as being written, like a thumbnail, until finished().
    std::optional<NewFile> createTextTransfer(std::int64_t id) const;
    void finished(const std::filesystem::path& file) const;

    // Files in the folder that none of `referenced` (full paths) names and that are not being
    // written: unowned images and thumbnails, and partial copies.
    std::vector<std::filesystem::path> unreferenced(const std::vector<std::string>& referenced) const;

    // True when the path names an entry directly inside this folder.
    bool owns(const std::filesystem::path& file) const;
    // Removes the file when this folder owns it; anything else is left alone. Failures are
    // ignored: a missing file is already what we want.
    void removeOwned(const std::filesystem::path& file) const;

private:
    std::optional<NewFile> createMarked(const char* prefix, std::int64_t ts, const char* extension) const;

    std::filesystem::path dir_;
    mutable std::mutex writingMutex_;
    mutable std::set<std::string> writing_;  // names of thumbnails being drawn
};

}  // namespace clipboard
