#pragma once
// The clipboard module's wire records: parameters and results of the clip.* methods, shared by
// the backend and the bundle. Field names are the JSON keys.
#include "ZentProto/RecordCodec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace clipboard {

// One row of a history list (clip.list).
struct ClipEntry {
    std::int64_t id = 0;
    std::string kind;
    std::optional<std::string> path;
    std::optional<std::string> thumbPath;
    std::string preview;
    std::optional<std::string> source;
    std::optional<std::string> iconPath;
    bool pinned = false;
    std::int64_t ts = 0;

    bool operator==(const ClipEntry&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.required("kind", kind);
        v.optional("path", path);
        v.optional("thumbPath", thumbPath);
        v.required("preview", preview);
        v.optional("source", source);
        v.optional("iconPath", iconPath);
        v.required("pinned", pinned);
        v.required("ts", ts);
    }
};

// One entry with its content (clip.get). `chars` above the cut tells that `text` is shortened.
struct ClipDetail {
    static constexpr std::size_t textCut = 20000;

    std::int64_t id = 0;
    std::string kind;
    std::optional<std::string> text;
    std::optional<std::string> path;
    std::optional<std::string> ocrText;
    std::optional<std::string> source;
    std::int64_t ts = 0;
    std::int64_t chars = 0;

    bool operator==(const ClipDetail&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.required("kind", kind);
        v.optional("text", text);
        v.optional("path", path);
        v.optional("ocrText", ocrText);
        v.optional("source", source);
        v.required("ts", ts);
        v.required("chars", chars);
    }
};

struct ClipListParams {
    std::optional<std::string> query;
    std::optional<std::int64_t> limit;
    std::optional<std::int64_t> offset;

    template <class V>
    void fields(V& v) {
        v.optional("query", query);
        v.optional("limit", limit);
        v.optional("offset", offset);
    }
};

struct ClipID {
    std::int64_t id = 0;

    template <class V>
    void fields(V& v) {
        v.required("id", id);
    }
};

// clip.paste: `as` "text" pastes the entry's text alone (an image's recognised text), and the
// answer is false when there is none; absent pastes the entry as it was copied.
struct ClipPaste {
    static constexpr const char* asText = "text";

    std::int64_t id = 0;
    std::optional<std::string> as;

    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.optional("as", as);
    }
};

struct ClipPin {
    std::int64_t id = 0;
    bool pinned = false;

    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.required("pinned", pinned);
    }
};

// "1d", "7d", "30d", "365d" or "all"; any other text deletes nothing.
struct ClipPurge {
    std::string scope;

    template <class V>
    void fields(V& v) {
        v.required("scope", scope);
    }
};

struct ClipStats {
    std::int64_t total = 0;
    std::int64_t images = 0;
    std::int64_t retentionDays = 0;  // 0: no age limit
    // Set when this start found the history damaged and began a fresh one: what the card says.
    std::optional<std::string> notice;

    bool operator==(const ClipStats&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("total", total);
        v.required("images", images);
        v.required("retentionDays", retentionDays);
        v.optional("notice", notice);
    }
};

}  // namespace clipboard

// Hashing over every field in order, consistent with ==.
template <>
struct std::hash<clipboard::ClipEntry> {
    std::size_t operator()(const clipboard::ClipEntry& value) const;
};
template <>
struct std::hash<clipboard::ClipDetail> {
    std::size_t operator()(const clipboard::ClipDetail& value) const;
};
template <>
struct std::hash<clipboard::ClipStats> {
    std::size_t operator()(const clipboard::ClipStats& value) const;
};
