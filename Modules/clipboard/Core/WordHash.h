#pragma once
// A 64-bit checksum at memory speed, for files that must be refused when torn or damaged: eight
// bytes a step in four lanes whose multiplications overlap, where a CRC takes a byte at a time.
// Each step is one-to-one in the word it takes and in the lane's state, so a changed word
// changes its lane for good, and damage (a flipped bit, a torn page) goes unnoticed only by a
// 2^-64 chance. Not for adversaries: anyone who can write the file can write a matching sum.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace clipboard {

std::uint64_t wordHash(std::string_view bytes, std::uint64_t seed = 0);

// The same over large bytes in pieces of 1 MiB, each summed apart (the piece's number as its
// seed), then the pieces' sums summed: pieces can be summed on several threads at once, in
// the same result. pieceSum() sums one; piecewiseHash() sums all in turn.
inline constexpr std::size_t hashPieceBytes = std::size_t(1) << 20;
std::size_t hashPieces(std::size_t bytes);
std::uint64_t pieceSum(std::string_view bytes, std::size_t piece);
std::uint64_t sumOfPieceSums(const std::uint64_t* sums, std::size_t pieces);
std::uint64_t piecewiseHash(std::string_view bytes);

}  // namespace clipboard
