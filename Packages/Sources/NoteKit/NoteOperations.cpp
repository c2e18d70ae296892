// Operations on single notes. Each holds the store lock from start to end, so no other
// request sees a half-done rename or binding.
#include "NoteKit/NoteFiles.h"
#include "NoteKit/NotePaths.h"
#include "NoteKit/NoteRevision.h"
#include "NoteKit/NoteStore.h"
#include "ZentBase/Trash.h"


namespace note {
namespace {

std::string folderPart(const std::string& rel) {
    auto parts = pathComponents(rel);
    if (!parts.empty()) parts.pop_back();
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string stemOf(const std::string& fileName) { return fileName.substr(0, fileName.size() - 3); }

}  // namespace

NoteDoc NoteStore::load(std::int64_t id) {
    std::lock_guard guard(lock_);
    std::string path = notePath(id);
    served_.insert(standardizePath(path));
    std::optional<NoteFrame> frame = loadFrame(id);
    NoteDoc doc;
    doc.id = windowId(id);
    doc.title = lastComponent(path);
    doc.markdown = loadNoteText(path);
    doc.revision = noteRevision(doc.markdown);
    doc.path = path;
    if (frame) {
        doc.collapsed = frame->collapsed;
        doc.expandedW = frame->expandedW;
        doc.expandedH = frame->expandedH;
    }
    return doc;
}

void NoteStore::save(std::int64_t id, std::string_view markdown) {
    std::lock_guard guard(lock_);
    try {
        atomicWriteNote(markdown, notePath(id));
    } catch (const std::exception&) {
        // The window keeps its unsaved text and tries again at its next save.
    }
}

bool NoteStore::write(const std::string& path, std::string_view markdown, const std::optional<std::string>& revision) {
    std::lock_guard guard(lock_);
    std::string root = storageDir();
    std::optional<std::string> target;
    if (auto rel = relativeMaybeNew(path, root)) target = resolveMapped(*rel, root);
    if (!target) {
        // A note handed out before the storage folder changed may still be saved where it is.
        std::string lower = path;
        for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (served_.count(standardizePath(path)) && lower.size() >= 3 && lower.compare(lower.size() - 3, 3, ".md") == 0)
            target = path.front() == '/' ? path : joinPath(standardizePath("."), path);
    }
    if (!target) return false;
    // Under the lock, so nothing can change the file between this check and the write.
    if (revision) {
        auto current = readNoteText(*target);
        if (!current || noteRevision(*current) != *revision) return false;
    }
    try {
        atomicWriteNote(markdown, *target);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> NoteStore::read(const std::string& path) {
    std::lock_guard guard(lock_);
    std::string root = storageDir();
    auto rel = relativeExisting(path, root);
    if (!rel) return std::nullopt;
    auto target = resolveMapped(*rel, root);
    if (!target) return std::nullopt;
    return readNoteText(*target);
}

NoteDoc NoteStore::rename(std::int64_t id, std::string_view name) {
    std::lock_guard guard(lock_);
    std::string root = storageDir();
    std::string current = notePath(id);
    std::string oldRel = relativeMaybeNew(current, root).value_or(lastComponent(current));
    std::string folder = folderPart(oldRel);
    std::string targetFolder = folder.empty() ? root : joinPath(root, folder);
    std::string stem = stemOf(sanitizeName(name, defaultName(id)));
    std::string newName = uniqueName(targetFolder, stem, current);
    std::string newPath = joinPath(targetFolder, newName);
    if (standardizePath(newPath) != standardizePath(current)) {
        std::error_code ignored;
        makeFolders(targetFolder, ignored);
        // Never over another file. A note that was never saved takes its new name at its first
        // save; a note that could not be moved keeps its binding, so the window goes on showing
        // the file that really holds its text.
        if (pathExists(current) && !moveNoReplace(current, newPath)) return load(id);
    }
    std::string newRel = folder.empty() ? newName : folder + "/" + newName;
    NameMap map = loadNameMap();
    for (auto& [key, value] : map)
        if (value == oldRel) value = newRel;
    map[nameKey(id)] = newRel;
    saveNameMap(map);
    return load(id);
}

std::optional<NoteDoc> NoteStore::setFile(std::int64_t id, const std::string& path) {
    std::lock_guard guard(lock_);
    auto rel = relativeExisting(path, storageDir());
    if (!rel) return std::nullopt;
    // A file that could never be read is not bound: the window would stay on it, failing.
    if (auto problem = noteFileProblem(path); problem != NoteFileProblem::none) throw NoteError(problemText(problem, path));
    NameMap map = loadNameMap();
    map[nameKey(id)] = *rel;
    saveNameMap(map);
    return load(id);
}

NoteDoc NoteStore::newInPlace(std::int64_t id) {
    std::lock_guard guard(lock_);
    std::string root = storageDir();
    std::string name = "未命名.md";
    for (int n = 2; pathExists(joinPath(root, name)); ++n) {
        // Beyond the numbered names the time stamp keeps the new note from replacing one.
        name = n <= 99999 ? "未命名-" + std::to_string(n) + ".md" : "未命名-" + format("%Y%m%d-%H%M%S") + "-" + std::to_string(n) + ".md";
    }
    try {
        atomicWriteNote("", joinPath(root, name));
    } catch (const std::exception&) {
        // The binding below still names the note; its first save creates it.
    }
    NameMap map = loadNameMap();
    map[nameKey(id)] = name;
    saveNameMap(map);
    return load(id);
}

std::optional<std::string> NoteStore::renameFile(const std::string& path, std::string_view name) {
    std::lock_guard guard(lock_);
    std::string root = storageDir();
    auto rel = relativeExisting(path, root);
    if (!rel) return std::nullopt;
    auto oldPath = resolveMapped(*rel, root);
    if (!oldPath) return std::nullopt;
    std::string folder = folderPart(*rel);
    std::string parent = oldPath->substr(0, oldPath->rfind('/'));
    std::string stem = stemOf(sanitizeName(name, lastComponent(*oldPath)));
    std::string newName = uniqueName(parent, stem, *oldPath);
    std::string newPath = joinPath(parent, newName);
    if (standardizePath(newPath) == standardizePath(*oldPath)) return newPath;
    if (!moveNoReplace(*oldPath, newPath)) return std::nullopt;
    std::string newRel = folder.empty() ? newName : folder + "/" + newName;
    NameMap map = loadNameMap();
    bool changed = false;
    for (auto& [key, value] : map)
        if (value == *rel) {
            value = newRel;
            changed = true;
        }
    if (changed) saveNameMap(map);
    return newPath;
}

bool NoteStore::remove(const std::string& path) {
    std::lock_guard guard(lock_);
    std::string root = storageDir();
    auto rel = relativeExisting(path, root);
    if (!rel) return false;
    auto target = resolveMapped(*rel, root);
    return target && zent::moveToTrash(*target, clock()());
}

}  // namespace note
