#pragma once
// The records the note store hands out. Each lists its fields once in `fields`, which the
// shared record codec uses for the wire form; equality compares strings by canonical
// equivalence, as texts that differ only in composition name the same note.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace zent {
class FieldWriter;
}

namespace note {

struct NoteDoc {
    std::int64_t id = 1;
    std::string title;
    std::string markdown;
    std::string path;
    bool collapsed = false;
    std::optional<std::int64_t> expandedW;
    std::optional<std::int64_t> expandedH;
    // noteRevision of `markdown`, for a write that must not replace text it never saw.
    std::optional<std::string> revision;

    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.required("title", title);
        v.required("markdown", markdown);
        v.required("path", path);
        v.required("collapsed", collapsed);
        v.optional("expandedW", expandedW);
        v.optional("expandedH", expandedH);
        v.optional("revision", revision);
    }
    bool operator==(const NoteDoc& other) const;
};

struct NoteTreeNode {
    std::string name;
    std::string path;
    bool dir = false;
    std::vector<NoteTreeNode> children;
    // A note file larger than the store reads: listed, never opened.
    bool tooLarge = false;

    const std::string& id() const { return path; }

    template <class V>
    void fields(V& v) {
        v.required("name", name);
        v.required("path", path);
        v.defaulted("dir", dir, false);
        // A file and an empty folder carry no "children" key at all, and a note of a size
        // the store reads no "tooLarge".
        if constexpr (std::is_same_v<V, zent::FieldWriter>) {
            if (!children.empty()) v.required("children", children);
            if (tooLarge) v.required("tooLarge", tooLarge);
        } else {
            v.defaulted("children", children, std::vector<NoteTreeNode>{});
            v.defaulted("tooLarge", tooLarge, false);
        }
    }
    bool operator==(const NoteTreeNode& other) const;
};

struct NoteSearchHit {
    std::string name;
    std::string path;
    std::int64_t count = 0;
    std::string snippet;

    const std::string& id() const { return path; }

    template <class V>
    void fields(V& v) {
        v.required("name", name);
        v.required("path", path);
        v.required("count", count);
        v.required("snippet", snippet);
    }
    bool operator==(const NoteSearchHit& other) const;
};

struct NoteFrame {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t w = 0;
    std::int64_t h = 0;
    bool collapsed = false;
    std::optional<std::int64_t> expandedW;
    std::optional<std::int64_t> expandedH;

    template <class V>
    void fields(V& v) {
        v.required("x", x);
        v.required("y", y);
        v.required("w", w);
        v.required("h", h);
        v.defaulted("collapsed", collapsed, false);
        v.optional("expandedW", expandedW);
        v.optional("expandedH", expandedH);
    }

    // The frame file's text: all seven keys in a fixed order, absent sizes as null.
    std::string serdeJSON() const;
    bool operator==(const NoteFrame&) const = default;
};

}  // namespace note
