#pragma once
// A 64-bit checksum at memory speed, for files that must be refused when torn or damaged: eight
// bytes a step in four lanes whose multiplications overlap, where a CRC takes a byte at a time.
// Each step is one-to-one in the word it takes and in the lane's state, so a changed word
// changes its lane for good, and damage (a flipped bit, a torn page) goes unnoticed only by a
// 2^-64 chance. Not for adversaries: anyone who can write the file can write a matching sum.
#include <cstdint>
#include <string_view>

namespace clipboard {

std::uint64_t wordHash(std::string_view bytes, std::uint64_t seed = 0);

}  // namespace clipboard
