#pragma once
// The hot loop of reading JSON strings: finding where a string's plain bytes end.
#include <cstddef>

namespace zent {

// A run of bytes a JSON string holds as they are: everything up to the first quote, backslash
// or control byte. `stop` is that byte, or the end when none came; `nonASCII` says whether
// the run holds a byte above 0x7F (which then needs checking as UTF-8).
struct PlainRun {
    const char* stop;
    bool nonASCII;
};

// Vector-wide where the processor allows (AVX2 when present, SSE2 otherwise); never reads
// at or past `end`.
PlainRun scanPlainRun(const char* from, const char* end) noexcept;

}  // namespace zent
