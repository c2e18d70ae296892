#include "shelf/Core/ShelfStore.h"

#include "shelf/Core/ItemIdentity.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentBase/PathNames.h"
#include "ZentProto/RPC.h"
#include "ZentProto/UnicodeText.h"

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
    return zent::lowerCased(std::string_view(name).substr(dot + 1));
}

ShelfStore::ShelfStore(std::filesystem::path url, const zent::Clock& clock, Trash trash, Log log, std::string home)
    : url_(std::move(url)), clock_(clock), trash_(std::move(trash)), log_(std::move(log)), home_(std::move(home)) {}

std::vector<ShelfItem> ShelfStore::read() {
    damaged_ = false;
    std::ifstream in(url_, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    zent::JSONValue json;
    try {
        json = zent::JSONValue::parse(text.str());
    } catch (const std::exception&) {
        damaged_ = true;
        return {};
    }
    const auto* array = json.arrayValue();
    if (!array) {
        damaged_ = true;
        return {};
    }
    // One bad item must not empty the shelf: the others are kept.
    std::vector<ShelfItem> items;
    for (const zent::JSONValue& element : *array) {
        try {
            items.push_back(zent::decode<ShelfItem>(element));
        } catch (const std::exception&) {
            damaged_ = true;
        }
    }
    return items;
}

void ShelfStore::write(std::vector<ShelfItem> items) {
    if (damaged_) {
        // The user's list is worth more than the file's shape: keep the damaged file for recovery.
        const std::filesystem::path aside = url_.string() + ".bad-" + std::to_string(clock_.nowMs());
        std::error_code error;
        std::filesystem::rename(url_, aside, error);
        if (error) log_("shelf.json 无法另存:" + error.message());
        else log_("shelf.json 已损坏,另存为 " + aside.filename().string());
        damaged_ = false;
    }
    for (ShelfItem& item : items) {
        item.missing.reset();
        item.stayed.reset();
    }
    try {
        zent::atomicWrite(zent::encodeJSON(items), url_);
    } catch (const std::exception& error) {
        // The answer still carries the list as computed; the next change tries again.
        log_(std::string("shelf.json 写入失败:") + error.what());
    }
}

ShelfItem ShelfStore::makeItem(std::string path, const zent::PinnedItem& found, const struct stat& followed) {
    ShelfItem item;
    ++seq_;
    item.id = std::to_string(clock_.nowMs()) + "_" + std::to_string(seq_);
    item.path = std::move(path);
    item.name = zent::lastComponent(item.path);
    item.isDir = S_ISDIR(followed.st_mode);
    if (item.isDir) {
        item.ext = "folder";
    } else {
        item.size = static_cast<std::int64_t>(followed.st_size);
        item.ext = extensionOf(item.name);
    }
    item.added = clock_.nowMs();
    stamp(item, identityOf(found));
    return item;
}

std::vector<ShelfItem> ShelfStore::add(const std::vector<std::string>& paths) {
    std::lock_guard guard(lock_);
    for (const std::string& path : paths)
        if (path.empty() || path.front() != '/') throw zent::RPCError(zent::RPC::invalidParams, "只能加入绝对路径:" + path);
    // A device, pipe or socket is no document: reading one may never end, and moving one away
    // would break the system. A link to one is refused too.
    const auto plain = [](const zent::PinnedItem& item) {
        const auto followed = item.look(true);
        return zent::isPlainKind(item.status().st_mode) && (!followed || zent::isPlainKind(followed->st_mode));
    };
    for (const std::string& path : paths)
        if (const auto item = pinned(path); item && !plain(*item))
            throw zent::RPCError(zent::RPC::invalidParams, "只能加入文件、文件夹或链接:" + path);
    std::vector<ShelfItem> items = read();
    std::unordered_set<std::string> listed;
    for (const ShelfItem& item : items) listed.insert(item.path);
    for (const std::string& given : paths) {
        // Pinned afresh, one at a time: a long list never holds a descriptor per path.
        const auto item = pinned(given);
        if (!item || !plain(*item)) continue;
        // Links are followed: a link to a folder is a folder, a dangling link is gone.
        const auto followed = item->look(true);
        if (!followed) continue;
        // Plain byte equality of the resolved paths.
        std::string path = item->path();
        if (!listed.insert(path).second) continue;
        items.insert(items.begin(), makeItem(std::move(path), *item, *followed));
    }
    write(items);
    return items;
}

std::vector<ShelfItem> ShelfStore::list() {
    std::lock_guard guard(lock_);
    std::vector<ShelfItem> items = read();
    const std::size_t before = items.size();
    std::erase_if(items, [](ShelfItem& item) {
        if (examine(item.path).exists) return false;
        if (!onDetachedDisk(item)) return true;
        item.missing = true;
        return false;
    });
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
    std::vector<ShelfItem> stayed;
    if (mode == "delete") {
        for (ShelfItem& item : read()) {
            // The item is looked up once: the checks and the move meet the same object.
            const std::optional<zent::PinnedItem> found = pinned(item.path);
            if (!found) {
                if (!onDetachedDisk(item)) continue;  // already gone: nothing to trash
                item.stayed = "所在磁盘未连接";
                stayed.push_back(std::move(item));
                continue;
            }
            std::optional<std::string> refusal = refusalToTrash(item, *found, home_);
            if (!refusal) {
                try {
                    trash_(*found);
                    continue;
                } catch (const std::exception& error) {
                    refusal = error.what();
                }
            }
            log_("未移到废纸篓:" + item.path + "(" + *refusal + ")");
            item.stayed = *refusal;
            stayed.push_back(std::move(item));
        }
    } else {
        read();
    }
    write(stayed);
    return stayed;
}

}  // namespace shelf
