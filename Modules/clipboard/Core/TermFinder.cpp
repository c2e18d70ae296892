#include "clipboard/Core/TermFinder.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace clipboard {
namespace {

// Each screen below tries the start places from `at` on, a block at a time while a whole
// block of them lies at or before `lastStart`, and returns the first place where the whole
// term lies, or none with `at` moved past the places it tried. A block's loads end at most at
// its last start + the term's length - 1: inside the range.

#if defined(__x86_64__)
// Thirty-two places at a time where the processor has the wider registers: twice the speed.
__attribute__((target("avx2"))) const char* screen32(const char*& at, const char* lastStart, std::string_view term, std::size_t first,
                                                     std::size_t second) {
    const __m256i wantFirst = _mm256_set1_epi8(term[first]);
    const __m256i wantSecond = _mm256_set1_epi8(term[second]);
    for (; lastStart - at >= 31; at += 32) {
        const __m256i atFirst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + first));
        const __m256i atSecond = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + second));
        auto candidates = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(atFirst, wantFirst), _mm256_cmpeq_epi8(atSecond, wantSecond))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* start = at + __builtin_ctz(candidates);
            if (std::memcmp(start, term.data(), term.size()) == 0) return start;
        }
    }
    return nullptr;
}

const char* screen16(const char*& at, const char* lastStart, std::string_view term, std::size_t first, std::size_t second) {
    const __m128i wantFirst = _mm_set1_epi8(term[first]);
    const __m128i wantSecond = _mm_set1_epi8(term[second]);
    for (; lastStart - at >= 15; at += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + first));
        const __m128i atSecond = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + second));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, wantFirst), _mm_cmpeq_epi8(atSecond, wantSecond))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* start = at + __builtin_ctz(candidates);
            if (std::memcmp(start, term.data(), term.size()) == 0) return start;
        }
    }
    return nullptr;
}

const bool hasAVX2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

ByteCounts sampleByteCounts(std::string_view text) {
    constexpr std::size_t pieces = 64;
    constexpr std::size_t pieceSize = 1024;
    // Four tables in turn: a run of one byte value (spaces, a repeated letter) would otherwise
    // wait on each count's store before the next, several times slower than the loads.
    std::array<ByteCounts, 4> tables{};
    auto count = [&](std::string_view part) {
        std::size_t i = 0;
        for (; i + 4 <= part.size(); i += 4)
            for (std::size_t lane = 0; lane < 4; ++lane) ++tables[lane][static_cast<unsigned char>(part[i + lane])];
        for (; i < part.size(); ++i) ++tables[0][static_cast<unsigned char>(part[i])];
    };
    if (text.size() <= pieces * pieceSize) {
        count(text);
    } else {
        std::size_t stride = text.size() / pieces;
        for (std::size_t i = 0; i < pieces; ++i) count(text.substr(i * stride, pieceSize));
    }
    ByteCounts counts{};
    for (std::size_t value = 0; value < counts.size(); ++value)
        counts[value] = tables[0][value] + tables[1][value] + tables[2][value] + tables[3][value];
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
#if defined(__x86_64__)
    // Each screen takes the places it has whole blocks for and leaves the rest to the next.
    if (hasAVX2)
        if (const char* found = screen32(at, lastStart, term_, first_, second_)) return found;
    if (const char* found = screen16(at, lastStart, term_, first_, second_)) return found;
#endif
    for (; at <= lastStart; ++at)
        if (at[first_] == a && at[second_] == b && std::memcmp(at, term_.data(), n) == 0) return at;
    return nullptr;
}

}  // namespace clipboard
