#include "ZentModuleRuntime/TextLimit.h"

#include "ZentProto/RPC.h"

#include <string>

namespace zent {

std::size_t characterCount(std::string_view text) noexcept {
    std::size_t count = 0;
    // Every byte but a UTF-8 continuation byte starts a character; a stray byte counts as one.
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80) ++count;
    return count;
}

void requireTextWithin(std::string_view text, std::size_t maxCharacters, std::string_view what) {
    // A text of no more bytes than the limit has no more characters either: no count needed.
    if (text.size() <= maxCharacters || characterCount(text) <= maxCharacters) return;
    throw RPCError(RPC::invalidParams, std::string(what) + "过长:最多 " + std::to_string(maxCharacters) + " 个字");
}

}  // namespace zent
