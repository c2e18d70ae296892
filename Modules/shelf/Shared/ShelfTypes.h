#pragma once
// The shelf's records: the item (element of every answer and of shelf.json) and the params of
// shelf.add, shelf.remove and shelf.clear. The keys of lists written before items carried their
// identity are optional; the rest are required.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shelf {

struct ShelfItem {
    std::string id;    // "<ms of adding>_<per-process counter>"
    std::string name;  // last component of path
    std::string path;  // exactly as added
    std::int64_t size = 0;
    std::string ext;   // lower-cased extension, "" or "folder"
    bool isDir = false;
    std::int64_t added = 0;  // ms since 1970
    // What was at `path` when it was added (a link is itself, not its target): the Trash takes the path
    // only while the same thing is still there.
    std::optional<std::int64_t> dev{}, ino{};
    std::optional<std::string> kind{}; // "file", "dir", "link" or "other"
    std::optional<std::int64_t> born{};// birth time in ns, where the file system keeps one
    // In answers only: true for an item whose disk is not attached now, kept on the shelf.
    std::optional<bool> missing{};
    // In the answer of a clear that could not trash the item: why it stayed.
    std::optional<std::string> stayed{};

    bool operator==(const ShelfItem&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.required("name", name);
        v.required("path", path);
        v.required("size", size);
        v.required("ext", ext);
        v.required("isDir", isDir);
        v.required("added", added);
        v.optional("dev", dev);
        v.optional("ino", ino);
        v.optional("kind", kind);
        v.optional("born", born);
        v.optional("missing", missing);
        v.optional("stayed", stayed);
    }
};

struct ShelfPaths {
    std::vector<std::string> paths;
    template <class V>
    void fields(V& v) {
        v.required("paths", paths);
    }
};

struct ShelfID {
    std::string id;
    template <class V>
    void fields(V& v) {
        v.required("id", id);
    }
};

struct ShelfClear {
    std::string mode;  // exactly "delete" moves the items to the Trash; anything else only forgets
    template <class V>
    void fields(V& v) {
        v.required("mode", mode);
    }
};

}  // namespace shelf

template <>
struct std::hash<shelf::ShelfItem> {
    std::size_t operator()(const shelf::ShelfItem& item) const { return zent::recordHash(item); }
};
