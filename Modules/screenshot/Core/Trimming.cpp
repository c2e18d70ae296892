/*
 * Cuts blanks off both ends of a UTF-8 string by walking whole code points inward, first from the
 * front and then from the back, and returns a copy of what is left.
 */
#include "screenshot/Core/Trimming.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace screenshot {
namespace {

bool isTrimmed(UChar32 c, bool lineBreaks) {
    if (c == '\t' || u_charType(c) == U_SPACE_SEPARATOR) return true;
    if (!lineBreaks) return false;
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string trimWhitespace(std::string_view text, bool lineBreaks) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // A malformed sequence decodes to a negative value and ends the trimming there, so broken
        // bytes stay in the result.
        if (c < 0 || !isTrimmed(c, lineBreaks)) break;
        begin = next;
    }
    std::int32_t end = length;
    // An all-blank text has already moved begin up to length, so this loop is skipped and the
    // result is empty.
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !isTrimmed(c, lineBreaks)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

}  // namespace screenshot
