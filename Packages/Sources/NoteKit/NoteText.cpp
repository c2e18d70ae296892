/*
 * Trims and cuts UTF-8 text by Unicode rules. The two trimming functions step through the bytes in
 * place and copy just the part that remains, while prefixCharacters converts to UTF-16 because the
 * ICU break iterator works on that.
 */
#include "NoteKit/NoteText.h"

#include "NoteKit/NoteStore.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace note {
namespace {


bool isBlankOrBreak(UChar32 c) {
    // These are control characters by category, so the separator test below would miss them.
    if (c == '\t' || (c >= 0x0a && c <= 0x0d) || c == 0x85) return true;
    int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace


// A malformed sequence decodes to a negative value and ends the trimming, so broken bytes are
// kept. Text that is all blank leaves from equal to to, and the result is empty.
std::string trimmedBlank(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t from = 0, to = length;
    while (from < to) {
        int32_t i = from;
        UChar32 c;
        U8_NEXT(s, i, to, c);
        if (c < 0 || !isBlankOrBreak(c)) break;
        from = i;
    }
    while (to > from) {
        int32_t i = to;
        UChar32 c;
        // Bounded by from, so stepping back does not reach into the part already trimmed.
        U8_PREV(s, from, i, c);
        if (c < 0 || !isBlankOrBreak(c)) break;
        to = i;
    }
    return std::string(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

std::string trimmingTrailingWhitespace(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t to = static_cast<int32_t>(text.size());
    while (to > 0) {
        int32_t i = to;
        UChar32 c;
        U8_PREV(s, 0, i, c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        to = i;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(to)));
}

// Counts grapheme clusters, so a letter with a combining accent is one character. With count 3,
// "abcd" gives "abc" and sets truncated. If ICU fails, the whole text comes back unmarked.
std::string prefixCharacters(std::string_view text, int count, bool& truncated) {
    truncated = false;
    if (text.size() <= static_cast<std::size_t>(count)) return std::string(text);  // bytes >= characters
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::string(text);
    it->setText(u);
    int32_t end = it->first();
    for (int k = 0; k < count; ++k) {
        int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) return std::string(text);
        end = next;
    }
    // Exactly count characters is not a cut, so one more boundary must exist before anything is
    // dropped.
    if (it->next() == icu::BreakIterator::DONE) return std::string(text);
    truncated = true;
    std::string out;
    icu::UnicodeString(u, 0, end).toUTF8String(out);
    return out;
}

}  // namespace note
