#pragma once
// The ICU common library, opened on first use: most backends only ever see ASCII keys and
// should not pay for mapping it. Every Unicode operation goes through this table.
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

namespace zent {

struct UnicodeLibrary {
    decltype(&::unorm2_getNFCInstance) getNFCInstance;
    decltype(&::unorm2_isNormalized) isNormalized;
    decltype(&::unorm2_normalize) normalize;
    decltype(&::u_strFromUTF8WithSub) fromUTF8;
    decltype(&::u_strToUTF8WithSub) toUTF8;
    decltype(&::u_strToLower) toLower;
    decltype(&::ucasemap_open) openCaseMap;
    decltype(&::ucasemap_close) closeCaseMap;
    decltype(&::ucasemap_utf8ToLower) utf8ToLower;
    decltype(&::utext_openUTF8) openUTF8Text;
    decltype(&::utext_close) closeText;
    decltype(&::ubrk_open) openBreaks;
    decltype(&::ubrk_setUText) setBreaksText;
    decltype(&::ubrk_first) firstBreak;
    decltype(&::ubrk_next) nextBreak;
    decltype(&::ubrk_close) closeBreaks;
    decltype(&::u_isUWhiteSpace) isWhiteSpace;
    decltype(&::u_charType) charType;
    decltype(&::u_hasBinaryProperty) hasBinaryProperty;
    decltype(&::utf8_prevCharSafeBody) previousCharacter;
};

// Opens the library the first time; throws std::runtime_error, naming the library, when it
// cannot be loaded.
const UnicodeLibrary& unicodeLibrary();

}  // namespace zent
