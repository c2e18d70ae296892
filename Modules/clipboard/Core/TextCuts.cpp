/*
 * Measures and cuts UTF-8 text by the characters a reader sees, and cleans up its white space.
 * Counting and prefix cutting return early for plain ASCII without a carriage return, where bytes
 * and characters agree, and otherwise walk ICU's character boundaries through one shared visitor.
 * Trimming and collapsing decode code points instead and differ in which of them they take as
 * blank. The functions share no state, and the public ones that produce text return a string of
 * their own.
 */
#include "clipboard/Core/TextCuts.h"

#include "ZentProto/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace clipboard {
namespace {

// Calls visit(endOffset) after each character until it returns false.
template <class Visit>
void forEachGrapheme(std::string_view text, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    // The iterator walks the UTF-8 bytes through this UText, so the boundaries it reports are byte
    // offsets that can cut the view directly.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        // Without ICU's tables every byte counts as a character: wrong for non-ASCII, but bounded.
        for (std::size_t i = 1; i <= text.size(); ++i)
            if (!visit(i)) return;
        return;
    }
    it->setText(ut, status);
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next())
        if (!visit(static_cast<std::size_t>(end))) break;
    utext_close(ut);
}

// Decodes one code point at byte offset i; invalid bytes give a negative value.
UChar32 codePointAt(std::string_view text, std::size_t& i) {
    UChar32 c;
    int32_t offset = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
    i = static_cast<std::size_t>(offset);
    return c;
}

template <class IsTrimmed>
std::string trim(std::string_view text, IsTrimmed isTrimmed) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        UChar32 c = codePointAt(text, next);
        // An invalid byte ends the trimming and stays in the result.
        if (c < 0 || !isTrimmed(c)) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        int32_t offset = static_cast<int32_t>(end);
        UChar32 c;
        // With `begin` as the lower bound, the backward step never reads into what the first loop
        // trimmed; text that is all blank has `end == begin` already and gives "".
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(begin), offset, c);
        if (c < 0 || !isTrimmed(c)) break;
        end = static_cast<std::size_t>(offset);
    }
    return std::string(text.substr(begin, end - begin));
}

bool isWhiteSpace(UChar32 c) {
    return u_isUWhiteSpace(c);
}

bool isSpaceOrTab(UChar32 c) {
    // Tab is a control character, not a space separator, so it is named apart. Line breaks are
    // neither and stay; a no-break space goes.
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

std::size_t graphemeCount(std::string_view text) {
    if (zent::isASCII(text) && text.find('\r') == std::string_view::npos) return text.size();
    std::size_t count = 0;
    forEachGrapheme(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    // Only CR LF joins two ASCII bytes into one character.
    if (zent::isASCII(text) && text.find('\r') == std::string_view::npos) return std::string(text.substr(0, count));
    // Stays at the full size when the text has fewer than `count` characters. For "é\r\nx" (é as
    // one code point) and a count of 2, the ends visited are 2 and 4, so the cut is 4.
    std::size_t cut = text.size();
    std::size_t seen = 0;
    forEachGrapheme(text, [&](std::size_t end) {
        if (++seen < count) return true;
        cut = end;
        return false;
    });
    return std::string(text.substr(0, cut));
}

std::string trimWhitespace(std::string_view text) {
    return trim(text, isWhiteSpace);
}

std::string trimSpacesAndTabs(std::string_view text) {
    return trim(text, isSpaceOrTab);
}

std::string collapseWhitespace(std::string_view text) {
    std::string out;
    std::size_t pieceStart = 0;
    std::size_t i = 0;
    auto flush = [&](std::size_t end) {
        // An empty piece, from leading, trailing or repeated white space, adds nothing, not even
        // the separator: " a  b" flushes only [1, 2) and [4, 5), giving "a b".
        if (end > pieceStart) {
            if (!out.empty()) out += ' ';
            out.append(text.substr(pieceStart, end - pieceStart));
        }
    };
    while (i < text.size()) {
        std::size_t at = i;
        UChar32 c = codePointAt(text, i);
        if (c >= 0 && isWhiteSpace(c)) {
            flush(at);
            pieceStart = i;
        }
    }
    flush(text.size());
    return out;
}

}  // namespace clipboard
