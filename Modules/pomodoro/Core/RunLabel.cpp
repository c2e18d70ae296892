#include "pomodoro/Core/RunLabel.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace pomodoro {
namespace {

constexpr std::int32_t maxLabelCharacters = 40;

// Blank means tabs and the Unicode space separators only; a line break is not blank here.
bool isBlank(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c == '\t') continue;
        if (c < 0 || u_charType(c) != U_SPACE_SEPARATOR) return false;
    }
    return true;
}

// The first `count` grapheme clusters, so that an emoji sequence or a letter with its marks is
// never split.
std::string firstCharacters(const std::string& text, std::int32_t count) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), ubrk_close);
    if (U_FAILURE(status)) return text;  // no break data: better a long label than a broken one
    ubrk_setUText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status)) return text;
    std::int32_t end = 0;
    for (std::int32_t seen = 0; seen < count; ++seen) {
        std::int32_t next = ubrk_next(breaks.get());
        if (next == UBRK_DONE) return text;
        end = next;
    }
    // Over UTF-8 text the iterator's offsets are byte offsets.
    return text.substr(0, static_cast<std::size_t>(end));
}

}  // namespace

std::string runLabel(const std::optional<std::string>& given) {
    if (!given || isBlank(*given)) return "专注";
    return firstCharacters(*given, maxLabelCharacters);
}

}  // namespace pomodoro
