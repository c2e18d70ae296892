// The file tree and the full-text search. Both walk the storage folder without the store
// lock; every note write is an atomic rename, so a walk sees each note whole, old or new.
#include "NoteKit/NoteFiles.h"
#include "NoteKit/NotePaths.h"
#include "NoteKit/NoteSearchScan.h"
#include "NoteKit/NoteStore.h"
#include "NoteKit/NoteText.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace note {
namespace {

constexpr int maxDepth = 15;

struct Entry {
    std::string name;
    std::string path;
    bool folder = false;
    bool regular = false;
    std::int64_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// Listing order as the file system gives it; hidden names and dangling links left out.
std::vector<Entry> entries(const std::string& folder) {
    std::vector<Entry> out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        Entry entry{e->d_name, joinPath(folder, e->d_name)};
        struct stat st {};
        if (::stat(entry.path.c_str(), &st) != 0) continue;
        entry.folder = S_ISDIR(st.st_mode);
        entry.regular = S_ISREG(st.st_mode);
        entry.size = st.st_size;
        entry.device = st.st_dev;
        entry.inode = st.st_ino;
        out.push_back(std::move(entry));
    }
    ::closedir(dir);
    return out;
}

// Folders already entered in this walk: a link back to an enclosing folder (or two links to
// one folder) would otherwise multiply the walk with every level of depth.
using Visited = std::set<std::pair<dev_t, ino_t>>;

bool enter(Visited& visited, const Entry& entry) { return visited.insert({entry.device, entry.inode}).second; }

Visited startWalk(const std::string& root) {
    Visited visited;
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0) visited.insert({st.st_dev, st.st_ino});
    return visited;
}

// FIFOs, sockets and devices named like notes are no notes: never listed, never read.
bool isNoteFile(const Entry& e) { return e.regular && hasMarkdownExtension(e.name, false); }

std::vector<NoteTreeNode> walkTree(const std::string& folder, int depth, Visited& visited) {
    std::vector<NoteTreeNode> nodes;
    if (depth > maxDepth) return nodes;
    for (const Entry& e : entries(folder)) {
        if (e.folder) {
            if (e.name == "images" || !enter(visited, e)) continue;
            auto children = walkTree(e.path, depth + 1, visited);
            if (!children.empty()) nodes.push_back({e.name, e.path, true, std::move(children)});
        } else if (isNoteFile(e)) {
            nodes.push_back({e.name, e.path, false, {}, e.size > maxNoteBytes});
        }
    }
    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < nodes.size(); ++i) keys.emplace_back(lowerCased(nodes[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (nodes[a.second].dir != nodes[b.second].dir) return nodes[a.second].dir;
        return a.first < b.first;
    });
    std::vector<NoteTreeNode> sorted;
    sorted.reserve(nodes.size());
    for (const auto& k : keys) sorted.push_back(std::move(nodes[k.second]));
    return sorted;
}

void collectNotes(const std::string& folder, int depth, Visited& visited, std::vector<Entry>& out) {
    if (depth > maxDepth) return;
    for (Entry& e : entries(folder)) {
        if (e.folder) {
            if (e.name != "images" && enter(visited, e)) collectNotes(e.path, depth + 1, visited, out);
        } else if (isNoteFile(e) && e.size <= maxNoteBytes) {
            out.push_back(std::move(e));
        }
    }
}

}  // namespace

bool lowerLess(std::string_view a, std::string_view b) { return lowerCased(a) < lowerCased(b); }

std::int64_t countOccurrences(std::string_view needle, std::string_view haystack) {
    if (needle.empty()) return 0;
    std::int64_t count = 0;
    const char* p = haystack.data();
    const char* end = haystack.data() + haystack.size();
    while (const void* hit = ::memmem(p, static_cast<std::size_t>(end - p), needle.data(), needle.size())) {
        ++count;
        p = static_cast<const char*>(hit) + needle.size();
    }
    return count;
}

std::vector<NoteTreeNode> NoteStore::tree() const {
    std::string root = storageDir();
    Visited visited = startWalk(root);
    return walkTree(root, 0, visited);
}

std::vector<NoteSearchHit> NoteStore::search(std::string_view query) const {
    const std::string needle = lowerCased(trimmedBlank(query));
    if (needle.empty()) return {};
    std::string root = storageDir();
    Visited visited = startWalk(root);
    std::vector<Entry> notes;
    collectNotes(root, 0, visited, notes);

    struct Ranked {
        NoteSearchHit hit;
        std::string key;
    };
    std::vector<Ranked> hits;
    for (const Entry& e : notes) {
        // Read piece by piece and never past the cap, whatever the file turns out to be.
        NoteSearchScan scan(needle);
        bool text = true;
        NoteFileProblem problem = streamNoteFile(e.path, [&](std::string_view piece) { return text = scan.feed(piece); });
        if (problem != NoteFileProblem::none || !text || !scan.finish() || scan.count() == 0) continue;
        hits.push_back({{e.name, e.path, scan.count(), scan.snippet()}, lowerCased(e.name)});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Ranked& a, const Ranked& b) {
        if (a.hit.count != b.hit.count) return a.hit.count > b.hit.count;
        return a.key < b.key;
    });
    std::vector<NoteSearchHit> result;
    for (std::size_t i = 0; i < hits.size() && i < 50; ++i) result.push_back(std::move(hits[i].hit));
    return result;
}

}  // namespace note
