#pragma once
// Character classes exactly as the ICU regular-expression engine defines them, so that the
// hand-written scanners agree with the patterns they stand in for.
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdint>

namespace note::mdchars {

// `\s`: the White_Space property (vertical tab, U+0085 and U+2028 included). The property
// has held exactly these code points since Unicode 6.3; spelling them out keeps the property
// lookup off every unit of non-Latin prose.
inline bool isRegexSpace(UChar32 c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0d);
    if (c < 0x1680) return c == 0x85 || c == 0xa0;
    if (c < 0x2000) return c == 0x1680;
    if (c <= 0x200a) return true;
    return c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// `\w`: letters, marks, decimal digits, connector punctuation and the two joiners.
inline bool isRegexWord(UChar32 c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (c == 0x200c || c == 0x200d) return true;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    return (U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

// What `.` refuses without the dot-all flag.
inline bool isDotExcluded(UChar32 c) {
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The trimming set of "blank" lines and info strings: tab and the space separators, but no
// line breaks, so a line of U+2028 is not blank.
inline bool isHorizontalSpace(UChar32 c) {
    if (c < 0x80) return c == ' ' || c == '\t';
    return u_charType(c) == U_SPACE_SEPARATOR;
}

// The code point that ends at `pos`, seen only from inside [begin, ...); -1 when none.
inline UChar32 codePointBefore(const char16_t* text, std::int32_t pos, std::int32_t begin) {
    if (pos <= begin) return -1;
    UChar32 c = text[pos - 1];
    if (U16_IS_TRAIL(c) && pos - 2 >= begin && U16_IS_LEAD(text[pos - 2]))
        return U16_GET_SUPPLEMENTARY(text[pos - 2], c);
    return c;
}

// The code point that starts at `pos`, seen only inside [..., end); -1 when none.
inline UChar32 codePointAt(const char16_t* text, std::int32_t pos, std::int32_t end) {
    if (pos >= end) return -1;
    UChar32 c = text[pos];
    if (U16_IS_LEAD(c) && pos + 1 < end && U16_IS_TRAIL(text[pos + 1]))
        return U16_GET_SUPPLEMENTARY(c, text[pos + 1]);
    return c;
}

}  // namespace note::mdchars
