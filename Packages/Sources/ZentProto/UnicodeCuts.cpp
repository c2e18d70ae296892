// Grapheme cuts and trimming, declared in UnicodeText.h.
#include "ZentProto/UnicodeText.h"

#include "ZentProto/UnicodeLibrary.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace zent {
namespace {

// Only CR LF joins two ASCII bytes into one character, so other ASCII text needs no ICU.
bool oneCharacterPerByte(std::string_view text) {
    return isASCII(text) && text.find('\r') == std::string_view::npos;
}

// Calls visit(begin, end) for each character until it returns false.
template <class Visit>
void forEachGrapheme(std::string_view text, Visit visit) {
    if (text.empty()) return;
    const UnicodeLibrary& icu = unicodeLibrary();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(icu.closeText)> utext(
        icu.openUTF8Text(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), icu.closeText);
    std::unique_ptr<UBreakIterator, decltype(icu.closeBreaks)> breaks(
        icu.openBreaks(UBRK_CHARACTER, "", nullptr, 0, &status), icu.closeBreaks);
    if (U_SUCCESS(status) && breaks) icu.setBreaksText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status) || !breaks) {
        // Without ICU's break data a cut could split anything; one character keeps the text whole.
        visit(std::size_t{0}, text.size());
        return;
    }
    // Over UTF-8 text the iterator's offsets are byte offsets.
    std::int32_t start = icu.firstBreak(breaks.get());
    for (std::int32_t end = icu.nextBreak(breaks.get()); end != UBRK_DONE; start = end, end = icu.nextBreak(breaks.get()))
        if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end))) return;
}

// U8_PREV, with its slow path through the lazily opened library.
UChar32 previousCodePoint(const std::uint8_t* bytes, std::int32_t start, std::int32_t& at) {
    UChar32 c = bytes[--at];
    if (U8_IS_SINGLE(c)) return c;
    return unicodeLibrary().previousCharacter(bytes, start, &at, c, -1);
}

template <class IsTrimmed>
std::string trim(std::string_view text, IsTrimmed isTrimmed) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // Invalid bytes (negative code points) stop the trimming: they are content, not space.
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isTrimmed(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t previous = end;
        const UChar32 c = previousCodePoint(bytes, begin, previous);
        if (c < 0 || !isTrimmed(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

// ASCII answers without the library: tab to carriage return and space are its only white space.
bool isWhiteSpace(UChar32 c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return unicodeLibrary().isWhiteSpace(c);
}

bool isSpaceOrTab(UChar32 c) {
    if (c < 0x80) return c == ' ' || c == '\t';
    return unicodeLibrary().charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

std::size_t graphemeCount(std::string_view text) {
    if (oneCharacterPerByte(text)) return text.size();
    std::size_t count = 0;
    forEachGrapheme(text, [&](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    if (oneCharacterPerByte(text)) return std::string(text.substr(0, count));
    std::size_t cut = 0;
    std::size_t seen = 0;
    forEachGrapheme(text, [&](std::size_t, std::size_t end) {
        if (seen == count) return false;
        ++seen;
        cut = end;
        return true;
    });
    return std::string(text.substr(0, cut));
}

std::vector<std::pair<std::size_t, std::size_t>> graphemeRanges(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    forEachGrapheme(text, [&](std::size_t begin, std::size_t end) {
        ranges.emplace_back(begin, end);
        return true;
    });
    return ranges;
}

std::string trimWhitespace(std::string_view text) {
    return trim(text, isWhiteSpace);
}

std::string trimSpacesAndTabs(std::string_view text) {
    return trim(text, isSpaceOrTab);
}

std::string collapseWhitespace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::string out;
    std::int32_t pieceStart = 0;
    auto flush = [&](std::int32_t end) {
        if (end <= pieceStart) return;
        if (!out.empty()) out += ' ';
        out.append(text.substr(static_cast<std::size_t>(pieceStart), static_cast<std::size_t>(end - pieceStart)));
    };
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t at = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isWhiteSpace(c)) {
            flush(at);
            pieceStart = i;
        }
    }
    flush(length);
    return out;
}

}  // namespace zent
