/*
 * Turns names into link text and request text back into bytes. Both encoders share one walk over
 * UTF-8 characters and differ in which characters stay raw and in what a byte that is not UTF-8
 * does: a path escapes it, a file name is given up. Decoding works on single bytes and leaves it
 * to the caller whether the result is UTF-8.
 */
#include "lanshare/Core/PercentEncoding.h"

#include "ZentProto/UnicodeLibrary.h"

#include <cstring>

#include <unicode/utf8.h>

namespace lanshare {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// The number mask takes in more than decimal digits, so a character such as "½" stays raw as well.
bool isLetterMarkOrDigit(UChar32 c) {
    return (U_MASK(zent::unicodeLibrary().charType(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Walks UTF-8 text; keep(c) decides which characters stay raw. False when a byte is not UTF-8
// and encodeInvalidBytes is false.
template <class Keep>
bool encodeInto(std::string& out, std::string_view text, Keep keep, bool encodeInvalidBytes) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT makes c negative for an ill-formed sequence and moves i past it, so the walk
        // goes on behind the bad bytes.
        if (c < 0) {
            if (!encodeInvalidBytes) return false;
            for (std::int32_t k = start; k < i; ++k) appendEscaped(out, bytes[k]);
        } else if (keep(c)) {
            out.append(text.substr(start, i - start));
        } else {
            for (std::int32_t k = start; k < i; ++k) appendEscaped(out, bytes[k]);
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (text[i] == '\0') return std::nullopt;
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 is already too far.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;
        out += byte;
        // The loop's own step passes the last digit. Decoded bytes are not read again, so "%2541"
        // gives "%41" and not "A".
        i += 2;
    }
    return out;
}

std::string encPath(std::string_view relativePath) {
    auto keep = [](UChar32 c) { return isLetterMarkOrDigit(c) || c == '-' || c == '_' || c == '.' || c == '~'; };
    std::string out;
    std::size_t position = 0;
    // An empty component adds no slash, so "/a//b/" becomes "a/b".
    while (position <= relativePath.size()) {
        std::size_t slash = relativePath.find('/', position);
        if (slash == std::string_view::npos) slash = relativePath.size();
        std::string_view component = relativePath.substr(position, slash - position);
        if (!component.empty()) {
            if (!out.empty()) out += '/';
            encodeInto(out, component, keep, true);
        }
        position = slash + 1;
    }
    return out;
}

std::string encodeFileName(std::string_view name) {
    // attr-char of RFC 8187: ASCII letters, digits and "!#$&+-.^_`|~"; every byte beyond ASCII is encoded.
    auto keep = [](UChar32 c) {
        // strchr also finds the terminating NUL of its string, so c > 0 is needed to have a NUL
        // escaped.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c > 0 && c < 0x80 && std::strchr("!#$&+-.^_`|~", static_cast<int>(c)) != nullptr);
    };
    std::string out;
    if (!encodeInto(out, name, keep, false)) return "file";
    return out;
}

}  // namespace lanshare
