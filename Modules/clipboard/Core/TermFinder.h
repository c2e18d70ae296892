#pragma once
// Finds a search term in the mirror's texts. memmem skips only a few bytes at a time through
// texts of common letters (about 1 GB/s here), so a miss over 50,000 entries took 6-8 ms.
// Here the two bytes of the term the texts hold most rarely are compared at 32 start places at
// a time (16 without AVX2), and the whole term only where both sit in place.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace clipboard {

// How often each byte value occurs in (a sample of) the texts searched.
using ByteCounts = std::array<std::uint32_t, 256>;

// Counts the bytes of an even sample of `text`, at most 64 KiB of it.
ByteCounts sampleByteCounts(std::string_view text);

class TermFinder {
public:
    // Keeps a view of `term`, which must outlive the finder.
    TermFinder(std::string_view term, const ByteCounts& counts);

    // The first place in [from, to) where the whole term lies; nullptr when there is none.
    // The empty term lies at `from`.
    const char* find(const char* from, const char* to) const;
    bool foundIn(std::string_view text) const { return find(text.data(), text.data() + text.size()) != nullptr; }

private:
    std::string_view term_;
    // Offsets in the term of the two bytes screened for, first < second.
    std::size_t first_ = 0;
    std::size_t second_ = 0;
};

}  // namespace clipboard
