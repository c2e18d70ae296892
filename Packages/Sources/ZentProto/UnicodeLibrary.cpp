#include "ZentProto/UnicodeLibrary.h"

#include <unicode/uvernum.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

// ICU's headers rename every entry point to carry the library's version (ubrk_open becomes
// ubrk_open_72); spelling the renamed token gives the name to look up.
#define ZENT_ICU_NAME_TEXT(name) #name
#define ZENT_ICU_NAME(name) ZENT_ICU_NAME_TEXT(name)

namespace zent {
namespace {

constexpr const char* libraryName = "libicuuc.so." U_ICU_VERSION_SHORT;

struct Loaded {
    UnicodeLibrary table{};
    std::string failure;
};

template <class Function>
void bind(void* handle, const char* name, Function& slot, std::string& failure) {
    void* address = dlsym(handle, name);
    if (address == nullptr && failure.empty()) failure = std::string(libraryName) + " lacks " + name;
    slot = reinterpret_cast<Function>(address);
}

Loaded load() {
    Loaded loaded;
    // Never closed: the functions stay in use until the process ends.
    void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        loaded.failure = std::string("cannot load ") + libraryName + ": " + (why != nullptr ? why : "unknown error");
        return loaded;
    }
    UnicodeLibrary& t = loaded.table;
    std::string& f = loaded.failure;
    bind(handle, ZENT_ICU_NAME(unorm2_getNFCInstance), t.getNFCInstance, f);
    bind(handle, ZENT_ICU_NAME(unorm2_isNormalized), t.isNormalized, f);
    bind(handle, ZENT_ICU_NAME(unorm2_normalize), t.normalize, f);
    bind(handle, ZENT_ICU_NAME(u_strFromUTF8WithSub), t.fromUTF8, f);
    bind(handle, ZENT_ICU_NAME(u_strToUTF8WithSub), t.toUTF8, f);
    bind(handle, ZENT_ICU_NAME(u_strToLower), t.toLower, f);
    bind(handle, ZENT_ICU_NAME(ucasemap_open), t.openCaseMap, f);
    bind(handle, ZENT_ICU_NAME(ucasemap_close), t.closeCaseMap, f);
    bind(handle, ZENT_ICU_NAME(ucasemap_utf8ToLower), t.utf8ToLower, f);
    bind(handle, ZENT_ICU_NAME(utext_openUTF8), t.openUTF8Text, f);
    bind(handle, ZENT_ICU_NAME(utext_close), t.closeText, f);
    bind(handle, ZENT_ICU_NAME(ubrk_open), t.openBreaks, f);
    bind(handle, ZENT_ICU_NAME(ubrk_setUText), t.setBreaksText, f);
    bind(handle, ZENT_ICU_NAME(ubrk_first), t.firstBreak, f);
    bind(handle, ZENT_ICU_NAME(ubrk_next), t.nextBreak, f);
    bind(handle, ZENT_ICU_NAME(ubrk_close), t.closeBreaks, f);
    bind(handle, ZENT_ICU_NAME(u_isUWhiteSpace), t.isWhiteSpace, f);
    bind(handle, ZENT_ICU_NAME(u_charType), t.charType, f);
    bind(handle, ZENT_ICU_NAME(utf8_prevCharSafeBody), t.previousCharacter, f);
    return loaded;
}

}  // namespace

const UnicodeLibrary& unicodeLibrary() {
    static const Loaded loaded = load();
    if (!loaded.failure.empty()) throw std::runtime_error("Unicode text support unavailable: " + loaded.failure);
    return loaded.table;
}

}  // namespace zent
