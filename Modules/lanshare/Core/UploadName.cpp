/*
 * Turns a browser's file name into one that can be saved as a single visible entry, and derives
 * numbered variants for names already taken. sanitizeUploadName decodes the text one code point at
 * a time, replaces or drops what is unwanted, then trims the ends, and cuts the length last. That
 * order matters: a dropped control character cannot shield a leading dot from the trimming.
 */
#include "lanshare/Core/UploadName.h"

namespace lanshare {
namespace {

// The next code point of UTF-8 text and its length; none (length 1) for a byte that does not
// start a whole, shortest-form sequence.
std::pair<char32_t, std::size_t> decodeOne(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return {U'\uFFFF', 0};
    // The mask keeps the payload bits of the lead byte. E4 B8 8A has length 3 and mask 0x0F: 4,
    // then 0x138, then 0x4E0A.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {U'\uFFFF', 0};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by length, to refuse longer forms than needed: C0 AF would decode to 0x2F, a slash
    // in two bytes, but 0x2F is below 0x80.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {U'\uFFFF', 0};
    return {code, length};
}

// Characters that do not show but can mislead: bidirectional controls can make a name display in
// another order than its bytes, disguising the extension.
bool dropped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view cutAt(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte cut off; while it is a continuation byte, the cut would split a
    // character.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string sanitizeUploadName(std::string_view wished) {
    std::string name;
    for (std::size_t at = 0; at < wished.size();) {
        const auto [code, length] = decodeOne(wished, at);
        // Length 0 marks a bad byte. Moving on by just one lets decoding resume at a valid
        // character right behind it.
        if (length == 0) {
            name += '_';
            ++at;
            continue;
        }
        if (code == '/' || code == '\\') name += '_';
        else if (!dropped(code)) name.append(wished.substr(at, length));
        at += length;
    }
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '.' || name[start] == ' ')) ++start;
    name.erase(0, start);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.size() > uploadNameLimit) {
        const std::size_t dot = name.rfind('.');
        // Counts the dot: for a 300-byte name ending in ".jpeg" it is 5, so the stem is cut to 195
        // bytes and the result has at most 200.
        const std::size_t extension = dot == std::string::npos ? 0 : name.size() - dot;
        if (extension > 0 && extension <= 16)
            name = std::string(cutAt(name, uploadNameLimit - extension)) + name.substr(dot);
        else
            name = std::string(cutAt(name, uploadNameLimit));
    }
    if (name.empty()) return "上传文件";
    return name;
}

std::string numberedName(const std::string& name, int n) {
    const std::string number = " (" + std::to_string(n) + ")";
    const std::size_t dot = name.rfind('.');
    // "photo.jpg" with 2 gives "photo (2).jpg", and "a.tar.gz" with 1 gives "a.tar (1).gz".
    if (dot == std::string::npos || dot == 0) return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

}  // namespace lanshare
