#pragma once
// The shelf's records: the item (element of every answer and of shelf.json) and the params of
// shelf.add, shelf.remove and shelf.clear. Every key is required.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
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
