/*
 * Cuts values out of JSON text by scanning bytes, without parsing or checking it. objectSlice
 * finds where an object ends; memberValues steps through the members of one object, using the skip
 * helpers to jump over keys and values whole, so nested members are never compared. The views
 * handed back point into the caller's bytes and last only as long as those do.
 */
#include "vibeusage/Core/ObjectSlice.h"

#include <cstdint>
#include <cstring>

namespace vibeusage {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Just past the string that opens with the quote at `at`. Message text makes up most of a
// line, so strings are crossed with memchr rather than byte by byte.
std::size_t skipString(std::string_view s, std::size_t at) {
    std::size_t from = at + 1;
    while (from < s.size()) {
        const void* hit = std::memchr(s.data() + from, '"', s.size() - from);
        if (hit == nullptr) return npos;
        const std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        // An odd run of backslashes escapes the quote, an even run is escaped backslashes. In
        // "a\"b" the quote at 3 has one before it, so the search goes on to the one at 5 and
        // returns 6.
        std::size_t slashes = 0;
        while (quote - slashes > at + 1 && s[quote - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 0) return quote + 1;
        from = quote + 1;
    }
    return npos;
}

std::size_t skipSpace(std::string_view s, std::size_t at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
    return at;
}

// Just past the value that starts at `at`.
std::size_t skipValue(std::string_view s, std::size_t at) {
    if (at >= s.size()) return npos;
    const char first = s[at];
    if (first == '"') return skipString(s, at);
    if (first == '{' || first == '[') {
        // Braces and brackets share one count, so a mismatched pair such as {] also closes.
        std::int64_t depth = 0;
        for (std::size_t i = at; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"') {
                i = skipString(s, i);
                if (i == npos) return npos;
                // skipString stops just past the string; stepping back lets the loop's own
                // increment land on that byte.
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return npos;
    }
    // A number, true, false or null runs to the next delimiter, unchecked. If a delimiter stands
    // here already, the result equals `at`, which memberValues takes as a missing value.
    std::size_t i = at;
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' &&
           s[i] != '\n')
        ++i;
    return i;
}

}  // namespace

std::optional<std::string_view> objectSlice(std::string_view bytes, std::size_t from) {
    std::int64_t depth = 0;
    // Braces inside strings must not count, so the scan has to start outside a string. An object
    // or string left open ends in none.
    bool inString = false, escaped = false;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // A stray closing brace before the first opening one only drives the depth negative.
            if (--depth == 0) return bytes.substr(from, i - from + 1);
        }
    }
    return std::nullopt;
}

// `values` needs at least as many slots as `keys`. Values found before the text breaks off are
// kept.
void memberValues(std::string_view object, std::span<const std::string_view> keys,
                  std::span<std::optional<std::string_view>> values) {
    // Lets the walk stop once every key is found, without crossing the rest of a long object.
    std::size_t missing = keys.size();
    if (object.empty() || object[0] != '{') return;
    std::size_t at = skipSpace(object, 1);
    while (missing > 0 && at < object.size() && object[at] == '"') {
        const std::size_t keyEnd = skipString(object, at);
        if (keyEnd == npos) return;
        // keyEnd is just past the closing quote: for "id" at 0 it is 4, and the name is the 2
        // bytes from 1.
        const std::string_view name = object.substr(at + 1, keyEnd - at - 2);
        at = skipSpace(object, keyEnd);
        if (at >= object.size() || object[at] != ':') return;
        const std::size_t valueStart = skipSpace(object, at + 1);
        const std::size_t valueEnd = skipValue(object, valueStart);
        if (valueEnd == npos || valueEnd == valueStart) return;
        // The first of duplicate members wins, since a filled slot is not written again.
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (!values[k] && name == keys[k]) {
                values[k] = object.substr(valueStart, valueEnd - valueStart);
                --missing;
            }
        at = skipSpace(object, valueEnd);
        if (at >= object.size() || object[at] != ',') return;
        at = skipSpace(object, at + 1);
    }
}

std::optional<std::string_view> memberValue(std::string_view object, std::string_view key) {
    std::optional<std::string_view> value;
    memberValues(object, std::span(&key, 1), std::span(&value, 1));
    return value;
}

std::optional<std::string_view> plainString(std::optional<std::string_view> value) {
    // The size check keeps a lone quote from wrapping size() - 2 around.
    if (!value || value->size() < 2 || value->front() != '"') return std::nullopt;
    const std::string_view contents = value->substr(1, value->size() - 2);
    if (contents.find('\\') != std::string_view::npos) return std::nullopt;
    return contents;
}

std::optional<std::string_view> plainStringMember(std::string_view object, std::string_view key) {
    return plainString(memberValue(object, key));
}

}  // namespace vibeusage
