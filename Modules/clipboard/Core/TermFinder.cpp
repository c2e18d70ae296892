#include "clipboard/Core/TermFinder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace clipboard {

ByteCounts sampleByteCounts(std::string_view text) {
    constexpr std::size_t pieces = 64;
    constexpr std::size_t pieceSize = 1024;
    ByteCounts counts{};
    auto count = [&](std::string_view part) {
        for (unsigned char byte : part) ++counts[byte];
    };
    if (text.size() <= pieces * pieceSize) {
        count(text);
        return counts;
    }
    std::size_t stride = text.size() / pieces;
    for (std::size_t i = 0; i < pieces; ++i) count(text.substr(i * stride, pieceSize));
    return counts;
}

TermFinder::TermFinder(std::string_view term, const ByteCounts& counts) : term_(term) {
    if (term.size() < 2) return;
    auto rarest = [&](std::size_t skip) {
        std::size_t best = skip == 0 ? 1 : 0;
        for (std::size_t i = 0; i < term.size(); ++i)
            if (i != skip && counts[static_cast<unsigned char>(term[i])] < counts[static_cast<unsigned char>(term[best])]) best = i;
        return best;
    };
    // The rarest byte, then the rarest at another place: both in place is rarer still.
    std::size_t one = rarest(term.size());
    std::size_t other = rarest(one);
    first_ = std::min(one, other);
    second_ = std::max(one, other);
}

const char* TermFinder::find(const char* from, const char* to) const {
    const std::size_t n = term_.size();
    if (n == 0) return from;
    if (from > to || static_cast<std::size_t>(to - from) < n) return nullptr;
    if (n == 1) return static_cast<const char*>(std::memchr(from, term_[0], static_cast<std::size_t>(to - from)));
    const char a = term_[first_];
    const char b = term_[second_];
    const char* const lastStart = to - n;
    const char* at = from;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    // Sixteen start places per step; the loads end at most at the last start + n - 1 + 16 - 1,
    // inside the range while 16 starts remain.
    for (; lastStart - at >= 15; at += 16) {
        const __m128i atA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + first_));
        const __m128i atB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + second_));
        auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atA, wantA), _mm_cmpeq_epi8(atB, wantB))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* start = at + __builtin_ctz(candidates);
            if (std::memcmp(start, term_.data(), n) == 0) return start;
        }
    }
#endif
    for (; at <= lastStart; ++at)
        if (at[first_] == a && at[second_] == b && std::memcmp(at, term_.data(), n) == 0) return at;
    return nullptr;
}

}  // namespace clipboard
