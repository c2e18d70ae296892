#include "ZentProto/JSONStringScan.h"

#include <immintrin.h>

#include <bit>
#include <cstdint>

namespace zent {
namespace {

// True for the bytes that end a plain run.
bool endsRun(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

PlainRun scanScalar(const char* at, const char* end, bool nonASCII) {
    for (; at < end; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (endsRun(c)) break;
        nonASCII |= c >= 0x80;
    }
    return {at, nonASCII};
}

// The bits of the bytes in one 16-byte block that end a run.
std::uint32_t stopBits(__m128i block) {
    const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
    // Unsigned c <= 0x1F exactly when min(c, 0x1F) == c.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
}

// Bits below the first stop bit: the bytes that belong to the run.
std::uint32_t before(std::uint32_t stops) { return (stops & -stops) - 1; }

PlainRun scanSSE2(const char* at, const char* end, bool nonASCII) {
    for (; end - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const std::uint32_t high = static_cast<std::uint32_t>(_mm_movemask_epi8(block));
        if (const std::uint32_t stops = stopBits(block)) {
            return {at + std::countr_zero(stops), nonASCII || (high & before(stops)) != 0};
        }
        nonASCII |= high != 0;
    }
    return scanScalar(at, end, nonASCII);
}

__attribute__((target("avx2"))) PlainRun scanAVX2(const char* at, const char* end) {
    bool nonASCII = false;
    for (; end - at >= 32; at += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i quote = _mm256_cmpeq_epi8(block, _mm256_set1_epi8('"'));
        const __m256i backslash = _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\\'));
        const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(block, _mm256_set1_epi8(0x1F)), block);
        const auto stops = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(quote, backslash), control)));
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(block));
        if (stops != 0) return {at + std::countr_zero(stops), nonASCII || (high & before(stops)) != 0};
        nonASCII |= high != 0;
    }
    return scanSSE2(at, end, nonASCII);
}

const bool haveAVX2 = __builtin_cpu_supports("avx2");

}  // namespace

PlainRun scanPlainRun(const char* from, const char* end) noexcept {
    // Most strings (keys, short values) end within 16 bytes: one SSE2 block finds it.
    if (end - from >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        if (const std::uint32_t stops = stopBits(block)) {
            const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(block));
            return {from + std::countr_zero(stops), (high & before(stops)) != 0};
        }
    }
    if (haveAVX2) return scanAVX2(from, end);
    return scanSSE2(from, end, false);
}

}  // namespace zent
