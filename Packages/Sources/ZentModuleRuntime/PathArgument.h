#pragma once
// The one check on a path that a caller hands a backend, before any module-specific rule.
#include <string>

namespace zent {

// Returns text unchanged when it can name a file. An empty text, or one holding a NUL byte
// (the C library would act on the part before it), throws RPCError -32602 naming `what`.
const std::string& checkedPath(const std::string& text, const char* what);

}  // namespace zent
