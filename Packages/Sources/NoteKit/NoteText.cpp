#include "NoteKit/NoteText.h"

#include "NoteKit/NoteStore.h"

#include <unicode/brkiter.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace note {
namespace {

struct CaseMap {
    UCaseMap* map = nullptr;
    CaseMap() {
        UErrorCode status = U_ZERO_ERROR;
        map = ucasemap_open("", 0, &status);
        if (U_FAILURE(status)) map = nullptr;
    }
    ~CaseMap() { ucasemap_close(map); }
};

bool isBlankOrBreak(UChar32 c) {
    if (c == '\t' || (c >= 0x0a && c <= 0x0d) || c == 0x85) return true;
    int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

std::string lowerCased(std::string_view text) {
    std::string out(text.size(), '\0');
    bool ascii = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        ascii = ascii && c < 0x80;
        out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (ascii) return out;
    thread_local CaseMap caseMap;
    if (!caseMap.map) return out;
    // Lower-casing may grow the text (U+0130 becomes two code points).
    out.resize(text.size() * 3 / 2 + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = ucasemap_utf8ToLower(caseMap.map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                         static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(n));
            continue;
        }
        out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
        break;
    }
    return out;
}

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
    if (it->next() == icu::BreakIterator::DONE) return std::string(text);
    truncated = true;
    std::string out;
    icu::UnicodeString(u, 0, end).toUTF8String(out);
    return out;
}

}  // namespace note
