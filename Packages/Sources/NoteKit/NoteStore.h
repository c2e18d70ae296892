#pragma once
// The one object through which the note backend reaches note files. Operations serialize on
// one recursive lock, except the tree listing and the search, which walk the folder without it
// (every write is an atomic rename, so they never see half a note).
#include "NoteKit/NoteJSON.h"
#include "NoteKit/NoteTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace note {

class NoteStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    NoteStore(std::string dataDir, std::string saveDir);

    std::string saveDir() const;
    void setSaveDir(std::string saveDir);
    Clock clock() const;
    void setClock(Clock clock);

    const std::string& dataDir() const { return dataDir_; }
    std::string metaDir() const;     // dataDir/notes, created on demand
    std::string storageDir() const;  // saveDir when not blank, else metaDir; created on demand

    // Today's note of a window; the file need not exist.
    std::string notePath(std::int64_t id) const;
    NameMap loadNameMap() const;
    void saveNameMap(const NameMap& map) const;
    // The store's clock in the local time zone, strftime pattern.
    std::string format(const char* pattern) const;
    std::string today() const { return format("%Y-%m-%d"); }

    // Note operations. `load` throws NoteError when the note exists but cannot be read.
    NoteDoc load(std::int64_t id);
    void save(std::int64_t id, std::string_view markdown);
    // With a revision, writes only while the file still holds the text of that revision
    // (false otherwise, as for any refused write).
    bool write(const std::string& path, std::string_view markdown,
               const std::optional<std::string>& revision = std::nullopt);
    std::optional<std::string> read(const std::string& path);
    NoteDoc rename(std::int64_t id, std::string_view name);
    std::optional<NoteDoc> setFile(std::int64_t id, const std::string& path);
    NoteDoc newInPlace(std::int64_t id);
    std::optional<std::string> renameFile(const std::string& path, std::string_view name);
    // Moves the note to the user's Trash; the name map is left alone.
    bool remove(const std::string& path);

    // Tree, search, images, frames and appended text.
    std::vector<NoteTreeNode> tree() const;
    std::vector<NoteSearchHit> search(std::string_view query) const;
    std::optional<std::string> saveImage(std::int64_t id, std::string_view data, std::string_view ext,
                                         const std::optional<std::string>& notePath);
    std::optional<NoteFrame> loadFrame(std::int64_t id);
    void frameChanged(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    void saveUIState(std::int64_t id, bool collapsed, std::optional<std::int64_t> expandedW,
                     std::optional<std::int64_t> expandedH);
    // Appends to window 1's note of today; throws NoteError when the note cannot be read or
    // the new text cannot be written, so the caller never reports a lost append as done.
    std::string appendText(std::string_view text, std::string_view source);

    static std::int64_t windowId(std::int64_t id) { return id < 2 ? 1 : id; }

private:
    std::string frameURL(std::int64_t id) const;
    void saveFrameInner(std::int64_t id, const NoteFrame& frame);
    std::string nameKey(std::int64_t id) const;
    std::string defaultName(std::int64_t id) const;

    const std::string dataDir_;
    mutable std::recursive_mutex lock_;
    std::string saveDir_;
    std::set<std::string> served_;
    mutable std::mutex clockLock_;
    Clock clock_;
};

// Image bytes and extension of a data URL; none without a comma, with undecodable Base64 or
// with no payload at all.
struct DataURL {
    std::string bytes;
    std::string ext;
};
std::optional<DataURL> decodeDataURL(std::string_view text);

// The string without its trailing run of Unicode white space; leading blanks stay.
std::string trimmingTrailingWhitespace(std::string_view text);

// Name order of the tree and the search: lower-cased, code point by code point.
bool lowerLess(std::string_view a, std::string_view b);
// Non-overlapping literal occurrences of `needle`.
std::int64_t countOccurrences(std::string_view needle, std::string_view haystack);

}  // namespace note
