/*
 * Loads ICU's common library at run time and fills a table of function pointers from it. The first
 * call of unicodeLibrary() runs load(), which either binds the whole table or records why it could
 * not. Later calls reuse that one result, so callers get the same table or the same exception for
 * the life of the process.
 */
#include "ZentProto/UnicodeLibrary.h"

#include "ZentBase/SharedLibrary.h"

#include <unicode/uvernum.h>

#include <stdexcept>
#include <string>

// ICU's headers rename every entry point to carry the library's version (ubrk_open becomes
// ubrk_open_72); spelling the renamed token gives the name to look up.
#define ZENT_ICU_NAME_TEXT(name) #name
// The second level is needed because # takes its argument unexpanded; passing through here lets
// ICU's renaming happen first.
#define ZENT_ICU_NAME(name) ZENT_ICU_NAME_TEXT(name)

namespace zent {
namespace {

// Adjacent literals join, so headers of version 72 give libicuuc.so.72, matching the suffix on the
// names looked up.
constexpr const char* libraryName = "libicuuc.so." U_ICU_VERSION_SHORT;

struct Loaded {
    UnicodeLibrary table{};
    // Never closed: the functions stay in use until the process ends.
    const SharedLibrary* library = nullptr;
    // Empty when loading succeeded; otherwise the text that unicodeLibrary() puts in its
    // exception.
    std::string failure;
};

// Catches the error instead of letting it out: an exception leaving a static's initialiser would
// make the next call load again.
Loaded load() {
    Loaded loaded;
    try {
        loaded.library = new SharedLibrary(libraryName);
        const SharedLibrary& library = *loaded.library;
        UnicodeLibrary& t = loaded.table;
        library.bind(ZENT_ICU_NAME(unorm2_getNFCInstance), t.getNFCInstance);
        library.bind(ZENT_ICU_NAME(unorm2_isNormalized), t.isNormalized);
        library.bind(ZENT_ICU_NAME(unorm2_normalize), t.normalize);
        library.bind(ZENT_ICU_NAME(u_strFromUTF8WithSub), t.fromUTF8);
        library.bind(ZENT_ICU_NAME(u_strToUTF8WithSub), t.toUTF8);
        library.bind(ZENT_ICU_NAME(u_strToLower), t.toLower);
        library.bind(ZENT_ICU_NAME(ucasemap_open), t.openCaseMap);
        library.bind(ZENT_ICU_NAME(ucasemap_close), t.closeCaseMap);
        library.bind(ZENT_ICU_NAME(ucasemap_utf8ToLower), t.utf8ToLower);
        library.bind(ZENT_ICU_NAME(utext_openUTF8), t.openUTF8Text);
        library.bind(ZENT_ICU_NAME(utext_close), t.closeText);
        library.bind(ZENT_ICU_NAME(ubrk_open), t.openBreaks);
        library.bind(ZENT_ICU_NAME(ubrk_setUText), t.setBreaksText);
        library.bind(ZENT_ICU_NAME(ubrk_first), t.firstBreak);
        library.bind(ZENT_ICU_NAME(ubrk_next), t.nextBreak);
        library.bind(ZENT_ICU_NAME(ubrk_close), t.closeBreaks);
        library.bind(ZENT_ICU_NAME(u_isUWhiteSpace), t.isWhiteSpace);
        library.bind(ZENT_ICU_NAME(u_charType), t.charType);
        library.bind(ZENT_ICU_NAME(u_hasBinaryProperty), t.hasBinaryProperty);
        library.bind(ZENT_ICU_NAME(utf8_prevCharSafeBody), t.previousCharacter);
    } catch (const std::exception& error) {
        loaded.failure = error.what();
    }
    return loaded;
}

}  // namespace

const UnicodeLibrary& unicodeLibrary() {
    static const Loaded loaded = load();
    if (!loaded.failure.empty()) throw std::runtime_error("Unicode text support unavailable: " + loaded.failure);
    return loaded.table;
}

}  // namespace zent
