#pragma once
// Reading one JSON number: an integer that fits 64 signed bits stays an integer, everything
// else becomes the nearest double.
#include <bit>
#include <cstdint>
#include <cstring>

namespace zent {

namespace numberText {

// Eight digits at once, for long integers such as millisecond times (little-endian only).
inline std::uint64_t loadEight(const char* p) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    return chunk;
}

inline bool eightDigits(std::uint64_t chunk) {
    return ((chunk & 0xF0F0F0F0F0F0F0F0) | (((chunk + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
           0x3333333333333333;
}

inline std::uint64_t eightDigitsValue(std::uint64_t chunk) {
    chunk -= 0x3030303030303030;
    chunk = chunk * 10 + (chunk >> 8);  // pairs
    return (((chunk & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((chunk >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
}

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

}  // namespace numberText

// Most numbers in messages are small non-negative integers (ids, counts, times): read here,
// inline, when nothing after the digits makes them another kind of number; otherwise `at` stays
// and the full reader takes them. Up to 18 digits never overflow.
inline bool readPlainInteger(const char*& at, const char* end, std::int64_t& value) {
    using namespace numberText;
    const char* p = at;
    if (*p == '0' || !isDigit(*p)) return false;
    std::uint64_t read = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (end - p >= 8 && eightDigits(loadEight(p))) {
            read = eightDigitsValue(loadEight(p));
            p += 8;
        }
    }
    const char* limit = end - at > 18 ? at + 18 : end;
    while (p < limit && isDigit(*p)) read = read * 10 + static_cast<unsigned>(*p++ - '0');
    if (p < end && (isDigit(*p) || *p == '.' || *p == 'e' || *p == 'E')) return false;
    value = static_cast<std::int64_t>(read);
    at = p;
    return true;
}

struct JSONNumber {
    bool isInteger;
    std::int64_t integer;
    double number;
};

// Reads the number that starts at `at` (JSON's grammar: no plus, no leading zeros, digits on
// both sides of the point) and moves `at` past it. Throws JSONDecodeError for a malformed
// number and for one beyond the double range; one too small for it reads as zero.
JSONNumber readJSONNumber(const char*& at, const char* end);

}  // namespace zent
