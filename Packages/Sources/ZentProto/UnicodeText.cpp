/*
 * Compares, hashes and lower-cases UTF-8 text by its Unicode meaning, with a byte-only path for
 * ASCII that never opens ICU. Comparison and hashing both rest on toNFC, which keeps them in step
 * with each other. Other text goes through ICU, mostly by way of UTF-16, with helpers that size
 * the buffers and turn status codes into empty, missing or thrown results.
 */
#include "ZentProto/UnicodeText.h"

#include "ZentProto/UnicodeLibrary.h"

#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zent {
namespace {

// Owns an ICU case map, which lowerCased keeps one of per thread. A null map means opening failed
// and sends lowerCased down its UTF-16 path. The table reference comes first because the
// constructor needs it.
struct CaseMap {
    const UnicodeLibrary& icu = unicodeLibrary();
    UCaseMap* map = nullptr;
    CaseMap() {
        UErrorCode status = U_ZERO_ERROR;
        map = icu.openCaseMap("", 0, &status);
        if (U_FAILURE(status)) map = nullptr;
    }
    ~CaseMap() { icu.closeCaseMap(map); }
    CaseMap(const CaseMap&) = delete;
    CaseMap& operator=(const CaseMap&) = delete;
};

// Looks the normaliser up once and keeps the answer, a failure (null) included. ICU owns the
// instance, so it must not be closed here.
const UNormalizer2* nfc(const UnicodeLibrary& icu) {
    static const UNormalizer2* instance = [&icu] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* n = icu.getNFCInstance(&status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

// Invalid bytes become U+FFFD, as everywhere else in ICU.
std::u16string toUTF16(const UnicodeLibrary& icu, std::string_view text) {
    // A UTF-8 byte never yields more than one UTF-16 unit.
    std::u16string out(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu.fromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(), static_cast<int32_t>(text.size()),
                 0xFFFD, nullptr, &status);
    // A text that fills the buffer exactly leaves no room for a terminator; ICU reports that as a
    // warning, which U_SUCCESS accepts.
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::string toUTF8(const UnicodeLibrary& icu, std::u16string_view text) {
    // A UTF-16 unit never yields more than three UTF-8 bytes.
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu.toUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(), static_cast<int32_t>(text.size()),
               0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

// Calls fill(buffer, capacity, status) until the buffer is large enough; nothing on failure.
template <class Text, class Fill>
std::optional<Text> tryGrown(std::size_t guess, Fill fill) {
    Text out(guess, typename Text::value_type{});
    // Two attempts are enough: on overflow ICU reports the length it needs, and the second call
    // gets exactly that much. The status starts fresh each time, because ICU functions do nothing
    // when handed a failed one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = fill(out.data(), static_cast<int32_t>(out.size()), &status);
        // Has to come before the U_FAILURE test, since overflow is a failure code too.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(n));
            continue;
        }
        if (U_FAILURE(status)) break;
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    return std::nullopt;
}

// tryGrown for UTF-16 results, with failure thrown instead of returned.
template <class Fill>
std::u16string grown(std::size_t guess, Fill fill) {
    if (auto out = tryGrown<std::u16string>(guess, fill)) return std::move(*out);
    throw std::runtime_error("Unicode conversion failed");
}

}  // namespace

bool isASCII(std::string_view text) noexcept {
    // Read as unsigned, because where char is signed a byte from 0x80 up would be negative and
    // pass for ASCII.
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string toNFC(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    const UnicodeLibrary& icu = unicodeLibrary();
    const UNormalizer2* normalizer = nfc(icu);
    // Without a normaliser the text stays as it is, so comparison and hashing fall back to plain
    // bytes.
    if (normalizer == nullptr) return std::string(text);
    std::u16string source = toUTF16(icu, text);
    const auto length = static_cast<int32_t>(source.size());
    UErrorCode status = U_ZERO_ERROR;
    // Composed text leaves here with its own bytes. An error in the check is no verdict, so the
    // code goes on and normalises.
    if (icu.isNormalized(normalizer, source.data(), length, &status) && U_SUCCESS(status)) return std::string(text);
    std::u16string normalized;
    try {
        normalized = grown(source.size() + 16, [&](UChar* out, int32_t capacity, UErrorCode* error) {
            return icu.normalize(normalizer, source.data(), length, out, capacity, error);
        });
    } catch (const std::runtime_error&) {
        return std::string(text);
    }
    return toUTF8(icu, normalized);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    // Pure ASCII texts are already normalised, so differing bytes mean differing texts.
    if (isASCII(a) && isASCII(b)) return false;
    // One ASCII side does not settle it: U+212A, the Kelvin sign, normalises to a plain K.
    return toNFC(a) == toNFC(b);
}

std::size_t canonicalHash(std::string_view text) {
    // The standard gives string and string_view of equal content equal hashes, so this shortcut
    // agrees with the NFC path below: "K" and the Kelvin sign hash alike.
    if (isASCII(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(toNFC(text));
}

std::string lowerCased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // UTF-8 to UTF-8 without a round trip through UTF-16: note search lower-cases whole files.
    thread_local CaseMap caseMap;
    const UnicodeLibrary& icu = caseMap.icu;
    if (caseMap.map != nullptr) {
        // Lower-casing may grow the text (U+0130 becomes two code points).
        auto out = tryGrown<std::string>(text.size() * 3 / 2 + 16, [&](char* buffer, int32_t capacity, UErrorCode* status) {
            return icu.utf8ToLower(caseMap.map, buffer, capacity, text.data(), static_cast<int32_t>(text.size()), status);
        });
        if (out) return std::move(*out);
    }
    // Text the fast path refuses (bytes that are not UTF-8) still lower-cases, with U+FFFD.
    std::u16string wide = toUTF16(icu, text);
    // If this conversion fails as well, grown throws std::runtime_error to the caller.
    std::u16string lower = grown(wide.size() + 16, [&](UChar* out, int32_t capacity, UErrorCode* error) {
        return icu.toLower(out, capacity, wide.data(), static_cast<int32_t>(wide.size()), "", error);
    });
    return toUTF8(icu, lower);
}

}  // namespace zent
