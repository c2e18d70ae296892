/*
 * Converts the name map and window frames between JSON and records. Decoding goes through the
 * shared codec and turns its exceptions into an empty result, while the name map is written by
 * hand to fix its layout.
 */
#include "NoteKit/NoteJSON.h"

#include "ZentProto/RecordCodec.h"

#include <cstdio>

namespace note {

NameMap decodeNameMap(std::string_view text) {
    try {
        return zent::decodeJSON<NameMap>(text);
    } catch (const std::exception&) {
        // A damaged map only loses today's bindings; the notes themselves are untouched.
        return {};
    }
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    // Read as unsigned, or UTF-8 bytes from 0x80 up could turn negative and be escaped as control
    // characters.
    for (unsigned char c : text) {
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string serdePretty(const NameMap& map) {
    if (map.empty()) return "{}";
    std::string out = "{\n";
    bool first = true;
    // std::map iterates in key order, so equal maps give identical text.
    for (const auto& [key, value] : map) {
        if (!first) out += ",\n";
        first = false;
        out += "  " + jsonString(key) + ": " + jsonString(value);
    }
    return out + "\n}";
}

std::optional<NoteFrame> decodeFrame(std::string_view text) {
    try {
        return zent::decodeJSON<NoteFrame>(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace note
