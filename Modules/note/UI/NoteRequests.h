#pragma once
// The parameter records of the note.* requests the bundle sends, and the payload of the
// backend's "open" event. Optional fields are left out of the JSON when absent, never null.
#include <cstdint>
#include <optional>
#include <string>

namespace note {

// "note" for window 1 (and anything below), "note-<id>" for every other window.
std::string windowName(std::int64_t id);

struct NoteWin {
    std::string win;
    template <class V>
    void fields(V& v) {
        v.required("win", win);
    }
};

struct NoteWrite {
    std::string win;
    std::optional<std::string> path;
    std::string markdown;
    // The revision the text was edited from; the backend refuses the write once the file moved on.
    std::optional<std::string> revision;
    template <class V>
    void fields(V& v) {
        v.required("win", win);
        v.optional("path", path);
        v.required("markdown", markdown);
        v.optional("revision", revision);
    }
};

struct NoteImage {
    std::string win;
    std::string dataUrl;
    std::optional<std::string> notePath;
    template <class V>
    void fields(V& v) {
        v.required("win", win);
        v.required("dataUrl", dataUrl);
        v.optional("notePath", notePath);
    }
};

struct NoteQuery {
    std::optional<std::string> win;
    std::string query;
    template <class V>
    void fields(V& v) {
        v.optional("win", win);
        v.required("query", query);
    }
};

struct NotePath {
    std::optional<std::string> win;
    std::string path;
    template <class V>
    void fields(V& v) {
        v.optional("win", win);
        v.required("path", path);
    }
};

struct NoteName {
    std::string win;
    std::string name;
    template <class V>
    void fields(V& v) {
        v.required("win", win);
        v.required("name", name);
    }
};

struct NoteRenameFile {
    std::optional<std::string> win;
    std::string path;
    std::string name;
    template <class V>
    void fields(V& v) {
        v.optional("win", win);
        v.required("path", path);
        v.required("name", name);
    }
};

struct NoteFrameReport {
    std::string win;
    std::int64_t x = 0, y = 0, w = 0, h = 0;
    template <class V>
    void fields(V& v) {
        v.required("win", win);
        v.required("x", x);
        v.required("y", y);
        v.required("w", w);
        v.required("h", h);
    }
};

struct NoteUIState {
    std::string win;
    bool collapsed = false;
    std::optional<std::int64_t> expandedW;
    std::optional<std::int64_t> expandedH;
    template <class V>
    void fields(V& v) {
        v.required("win", win);
        v.required("collapsed", collapsed);
        v.optional("expandedW", expandedW);
        v.optional("expandedH", expandedH);
    }
};

struct NoteOpenEvent {
    std::int64_t id = 0;
    std::string path;
    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.required("path", path);
    }
};

// The module's own settings as the shell keeps them. Absent keys stay absent, so a record
// with one field set is a one-key patch.
struct NoteCfg {
    std::optional<bool> alwaysOnTop;
    std::optional<std::string> saveDir;
    template <class V>
    void fields(V& v) {
        v.optional("alwaysOnTop", alwaysOnTop);
        v.optional("saveDir", saveDir);
    }
    bool pinned() const { return alwaysOnTop.value_or(true); }
    std::string folder() const { return saveDir.value_or(""); }
    bool operator==(const NoteCfg&) const = default;
};

}  // namespace note
