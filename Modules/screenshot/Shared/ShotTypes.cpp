/*
 * Judges whether a UTF-8 text is Chinese by counting Han, kana and other letters in one pass and
 * weighing the counts at the end.
 */
#include "screenshot/Shared/ShotTypes.h"

#include "ZentProto/UnicodeLibrary.h"

#include <unicode/utf8.h>

namespace screenshot::TranslateLang {

bool isMostlyChinese(std::string_view text) {
    if (text.empty()) return false;
    std::int64_t han = 0;
    std::int64_t kana = 0;
    std::int64_t otherLetters = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) continue;  // a broken byte sequence counts as nothing
        // Han and kana must be tested before the alphabetic property, which they have as well.
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)) {
            ++han;
        } else if (c >= 0x3040 && c <= 0x30FF) {
            ++kana;
        } else if (zent::unicodeLibrary().hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
            ++otherLetters;
        }
    }
    // Two Han beside four Latin letters pass (2 >= 1.8), beside five they fail (2 < 2.1).
    return kana == 0 && han > 0 &&
           static_cast<double>(han) >= 0.3 * (static_cast<double>(han) + static_cast<double>(otherLetters));
}

}  // namespace screenshot::TranslateLang
