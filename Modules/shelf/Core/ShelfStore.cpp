#include "shelf/Core/ShelfStore.h"

#include "NoteKit/NotePaths.h"
#include "NoteKit/NoteText.h"
#include "ZentModuleRuntime/AtomicWrite.h"

#include <fstream>
#include <sstream>
#include <unordered_set>

namespace shelf {
namespace {

struct Existence {
    bool exists = false;
    bool isDir = false;
};

// Links are followed: a link to a folder is a folder, a dangling link is gone.
Existence examine(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return {};
    return {true, std::filesystem::is_directory(status)};
}

}  // namespace

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    return note::lowerCased(std::string_view(name).substr(dot + 1));
}

ShelfStore::ShelfStore(std::filesystem::path url, const zent::Clock& clock, Trash trash, Log log)
    : url_(std::move(url)), clock_(clock), trash_(std::move(trash)), log_(std::move(log)) {}

std::vector<ShelfItem> ShelfStore::read() const {
    std::ifstream in(url_, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return zent::decodeJSON<std::vector<ShelfItem>>(text.str());
    } catch (const std::exception&) {
        // One bad item spoils the file: it reads as empty until the next change replaces it.
        return {};
    }
}

void ShelfStore::write(const std::vector<ShelfItem>& items) {
    try {
        zent::atomicWrite(zent::encodeJSON(items), url_);
    } catch (const std::exception& error) {
        // The answer still carries the list as computed; the next change tries again.
        log_(std::string("shelf.json 写入失败:") + error.what());
    }
}

ShelfItem ShelfStore::makeItem(const std::string& path, bool isDir) {
    ShelfItem item;
    ++seq_;
    item.id = std::to_string(clock_.nowMs()) + "_" + std::to_string(seq_);
    item.name = note::lastComponent(path);
    item.path = path;
    item.isDir = isDir;
    if (isDir) {
        item.ext = "folder";
    } else {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        item.size = error ? 0 : static_cast<std::int64_t>(bytes);
        item.ext = extensionOf(item.name);
    }
    item.added = clock_.nowMs();
    return item;
}

std::vector<ShelfItem> ShelfStore::add(const std::vector<std::string>& paths) {
    std::lock_guard guard(lock_);
    std::vector<ShelfItem> items = read();
    std::unordered_set<std::string> listed;
    for (const ShelfItem& item : items) listed.insert(item.path);
    for (const std::string& path : paths) {
        // Plain byte equality: the path is kept exactly as given.
        if (listed.contains(path)) continue;
        const Existence found = examine(path);
        if (!found.exists) continue;
        items.insert(items.begin(), makeItem(path, found.isDir));
        listed.insert(path);
    }
    write(items);
    return items;
}

std::vector<ShelfItem> ShelfStore::list() {
    std::lock_guard guard(lock_);
    std::vector<ShelfItem> items = read();
    const std::size_t before = items.size();
    std::erase_if(items, [](const ShelfItem& item) { return !examine(item.path).exists; });
    if (items.size() != before) write(items);
    return items;
}

std::vector<ShelfItem> ShelfStore::remove(const std::string& id) {
    std::lock_guard guard(lock_);
    std::vector<ShelfItem> items = read();
    std::erase_if(items, [&id](const ShelfItem& item) { return item.id == id; });
    write(items);
    return items;
}

std::vector<ShelfItem> ShelfStore::clear(const std::string& mode) {
    std::lock_guard guard(lock_);
    if (mode == "delete") {
        for (const ShelfItem& item : read())
            if (!trash_(item.path)) log_("移到废纸篓失败:" + item.path);  // the list is emptied all the same
    }
    write({});
    return {};
}

}  // namespace shelf
