/*
 * Throws on unusable path text; good text comes back as the same reference, so the result lives
 * only as long as the caller's string.
 */
#include "ZentModuleRuntime/PathArgument.h"

#include "ZentProto/RPC.h"

namespace zent {

const std::string& checkedPath(const std::string& text, const char* what) {
    if (text.empty()) throw RPCError(RPC::invalidParams, std::string(what) + " 为空路径 (empty path)");
    if (text.find('\0') != std::string::npos)
        throw RPCError(RPC::invalidParams, std::string(what) + " 含有 NUL 字节 (path holds a NUL byte)");
    return text;
}

}  // namespace zent
