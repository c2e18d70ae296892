#pragma once
// Reading one JSON number: an integer that fits 64 signed bits stays an integer, everything
// else becomes the nearest double.
#include <cstdint>

namespace zent {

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
