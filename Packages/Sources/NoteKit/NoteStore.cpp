/*
 * Works out where a window's note and its side files live. The name map and the frame files stay
 * in metaDir, while notes go to storageDir, which may be a configured folder. notePath ties these
 * together: it looks up today's key in the map and falls back to a default name. The save folder
 * and the clock are guarded by separate locks.
 */
#include "NoteKit/NoteStore.h"

#include "NoteKit/NoteFiles.h"
#include "NoteKit/NotePaths.h"

#include <ctime>

namespace note {
namespace {

// Empty text counts as blank too, so an unset save folder leads to metaDir and front() below
// always has a character.
bool isBlankText(std::string_view s) {
    for (char c : s)
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) return false;
    return true;
}

}  // namespace

NoteStore::NoteStore(std::string dataDir, std::string saveDir)
    : dataDir_(std::move(dataDir)), saveDir_(std::move(saveDir)), clock_([] { return std::chrono::system_clock::now(); }) {}

std::string NoteStore::saveDir() const {
    std::lock_guard guard(lock_);
    return saveDir_;
}

void NoteStore::setSaveDir(std::string saveDir) {
    std::lock_guard guard(lock_);
    saveDir_ = std::move(saveDir);
}

// Returns a copy, so the clock is called after the lock is released.
NoteStore::Clock NoteStore::clock() const {
    std::lock_guard guard(clockLock_);
    return clock_;
}

void NoteStore::setClock(Clock clock) {
    std::lock_guard guard(clockLock_);
    clock_ = std::move(clock);
}

std::string NoteStore::metaDir() const {
    std::string folder = joinPath(dataDir_, "notes");
    std::error_code ignored;  // a folder that cannot be made shows up as a failed write later
    makeFolders(folder, ignored);
    return folder;
}

std::string NoteStore::storageDir() const {
    std::string configured = saveDir();
    if (isBlankText(configured)) return metaDir();
    // Used exactly as configured, surrounding blanks included.
    std::string folder = configured.front() == '/' ? configured : standardizePath(configured);
    std::error_code ignored;
    makeFolders(folder, ignored);
    return folder;
}

std::string NoteStore::format(const char* pattern) const {
    std::time_t t = std::chrono::system_clock::to_time_t(clock()());
    std::tm local{};
    ::localtime_r(&t, &local);
    char buffer[64];
    // strftime returns 0 when the result does not fit the buffer, which gives an empty string
    // here.
    std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, n);
}

// The key holds the date, so a binding applies for one day only. Ids below 2 share window 1: id 0
// gives a key ending in ":1".
std::string NoteStore::nameKey(std::int64_t id) const { return today() + ":" + std::to_string(windowId(id)); }

std::string NoteStore::defaultName(std::int64_t id) const {
    return today() + "-note" + std::to_string(windowId(id)) + ".md";
}

NameMap NoteStore::loadNameMap() const { return decodeNameMap(readText(joinPath(metaDir(), "note_names.json"))); }

void NoteStore::saveNameMap(const NameMap& map) const {
    try {
        atomicWriteNote(serdePretty(map), joinPath(metaDir(), "note_names.json"));
    } catch (const std::exception&) {
        // Best effort: the old map stays whole, and only today's new binding is lost.
    }
}

// A mapped name that resolveMapped refuses is treated like a missing one, so the default name is
// used.
std::string NoteStore::notePath(std::int64_t id) const {
    NameMap map = loadNameMap();
    std::string root = storageDir();
    if (auto it = map.find(nameKey(id)); it != map.end())
        if (auto path = resolveMapped(it->second, root)) return *path;
    return joinPath(root, defaultName(id));
}

// No date in the name, so a window's frame carries over from day to day.
std::string NoteStore::frameURL(std::int64_t id) const {
    return joinPath(metaDir(), "floating_note_frame_" + std::to_string(windowId(id)) + ".json");
}

}  // namespace note
