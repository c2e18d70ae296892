#include "vibeusage/Core/Finder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vibeusage {
namespace {

bool matchesAt(const char* at, std::string_view pattern) { return std::memcmp(at, pattern.data(), pattern.size()) == 0; }

#if defined(__SSE2__)
// Sixteen candidate starts at a time: a start is checked in full only where both the pattern's
// first and last bytes sit in place. Log text seldom has both, so almost every block is
// passed over with a few vector instructions; this beat memmem, a rare-byte memchr and
// Horspool on real and synthetic logs.
std::optional<std::size_t> firstMatch(std::string_view bytes, std::size_t from, std::string_view pattern) {
    const std::size_t n = pattern.size();
    const char* data = bytes.data();
    const __m128i first = _mm_set1_epi8(pattern.front());
    const __m128i last = _mm_set1_epi8(pattern.back());
    std::size_t i = from;
    // Both loads of a block stay inside the bytes: the last one ends at i + n - 1 + 16.
    for (; i + n - 1 + 16 <= bytes.size(); i += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(candidates));
            if (matchesAt(data + at, pattern)) return at;
        }
    }
    for (; i + n <= bytes.size(); ++i)
        if (matchesAt(data + i, pattern)) return i;
    return std::nullopt;
}

// The same screen run from the end: the readers want the last key of a line, which sits near
// its end, so this skips the long text ahead of it.
std::optional<std::size_t> lastMatch(std::string_view bytes, std::string_view pattern) {
    const std::size_t n = pattern.size();
    const char* data = bytes.data();
    const __m128i first = _mm_set1_epi8(pattern.front());
    const __m128i last = _mm_set1_epi8(pattern.back());
    // Candidate starts not yet screened: [0, end).
    std::size_t end = bytes.size() - n + 1;
    for (; end >= 16; end -= 16) {
        const std::size_t i = end - 16;
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        while (candidates != 0) {
            const int highest = 31 - __builtin_clz(candidates);
            if (matchesAt(data + i + highest, pattern)) return i + static_cast<std::size_t>(highest);
            candidates &= ~(1U << highest);
        }
    }
    while (end-- > 0)
        if (matchesAt(data + end, pattern)) return end;
    return std::nullopt;
}
#else
std::optional<std::size_t> firstMatch(std::string_view bytes, std::size_t from, std::string_view pattern) {
    const void* hit = ::memmem(bytes.data() + from, bytes.size() - from, pattern.data(), pattern.size());
    if (hit == nullptr) return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
}

std::optional<std::size_t> lastMatch(std::string_view bytes, std::string_view pattern) {
    std::optional<std::size_t> found;
    for (auto at = firstMatch(bytes, 0, pattern); at; at = firstMatch(bytes, *at + 1, pattern)) found = at;
    return found;
}
#endif

}  // namespace

Finder::Finder(std::string_view pattern) : pattern_(pattern) {}

std::optional<std::size_t> Finder::find(std::string_view bytes, std::size_t from) const {
    if (pattern_.empty() || from > bytes.size() || bytes.size() - from < pattern_.size()) return std::nullopt;
    return firstMatch(bytes, from, pattern_);
}

std::optional<std::size_t> Finder::lastIndex(std::string_view bytes) const {
    if (pattern_.empty() || bytes.size() < pattern_.size()) return std::nullopt;
    return lastMatch(bytes, pattern_);
}

const Finder& usageKey() {
    static const Finder finder("\"usage\":{");
    return finder;
}

const Finder& timestampKey() {
    static const Finder finder("\"timestamp\":\"");
    return finder;
}

}  // namespace vibeusage
