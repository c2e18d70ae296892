#include "ZentProto/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/ucasemap.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstring>
#include <functional>

namespace zent {
namespace {

struct CaseMap {
    UCaseMap* map = nullptr;
    CaseMap() {
        UErrorCode status = U_ZERO_ERROR;
        map = ucasemap_open("", 0, &status);
        if (U_FAILURE(status)) map = nullptr;
    }
    ~CaseMap() { ucasemap_close(map); }
    CaseMap(const CaseMap&) = delete;
    CaseMap& operator=(const CaseMap&) = delete;
};

const icu::Normalizer2* nfc() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

}  // namespace

bool isASCII(std::string_view text) noexcept {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string toNFC(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    const icu::Normalizer2* normalizer = nfc();
    if (normalizer == nullptr) return std::string(text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status)) return std::string(text);
    status = U_ZERO_ERROR;
    icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    // Pure ASCII texts are already normalised, so differing bytes mean differing texts.
    if (isASCII(a) && isASCII(b)) return false;
    return toNFC(a) == toNFC(b);
}

std::size_t canonicalHash(std::string_view text) {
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
    if (caseMap.map != nullptr) {
        // Lower-casing may grow the text (U+0130 becomes two code points).
        std::string out(text.size() * 3 / 2 + 16, '\0');
        for (int attempt = 0; attempt < 2; ++attempt) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t n = ucasemap_utf8ToLower(caseMap.map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                             static_cast<int32_t>(text.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                out.resize(static_cast<std::size_t>(n));
                continue;
            }
            if (U_SUCCESS(status)) {
                out.resize(static_cast<std::size_t>(n));
                return out;
            }
            break;
        }
    }
    // Text the fast path refuses (bytes that are not UTF-8) still lower-cases, with U+FFFD.
    icu::UnicodeString wide = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    wide.toLower(icu::Locale::getRoot());
    std::string out;
    wide.toUTF8String(out);
    return out;
}

}  // namespace zent
