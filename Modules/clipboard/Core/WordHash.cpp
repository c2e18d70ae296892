/*
 * Sums bytes into 64 bits: full 32-byte blocks go through four lanes, the lanes are merged into
 * one value, and the remaining words and tail bytes follow one at a time. piecewiseHash() cuts
 * large input, sums the pieces with their index as seed and sums those sums, so each piece can be
 * computed independently.
 */
#include "clipboard/Core/WordHash.h"

#include <bit>
#include <cstring>
#include <vector>

namespace clipboard {
namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t prime4 = 0x85EBCA77C2B2AE63ULL;

std::uint64_t wordAt(const char* at) {
    std::uint64_t word;
    // memcpy reads at any alignment; the word takes the machine's byte order, so sums differ
    // between little and big endian.
    std::memcpy(&word, at, sizeof word);
    return word;
}

// One-to-one in `word` for a given lane, and in `lane` for a given word (odd multipliers).
std::uint64_t step(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane + word * prime2, 31) * prime1;
}

std::uint64_t merge(std::uint64_t hash, std::uint64_t value) {
    return std::rotl(hash ^ step(0, value), 27) * prime1 + prime4;
}

}  // namespace

std::uint64_t wordHash(std::string_view bytes, std::uint64_t seed) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::uint64_t lanes[4] = {seed + prime1 + prime2, seed + prime2, seed, seed - prime1};
    std::size_t at = 0;
    // With 77 bytes, two rounds take 64, the loop below takes one word of 8, and 5 bytes are left
    // for the tail.
    for (; at + 32 <= size; at += 32)
        for (int lane = 0; lane < 4; ++lane) lanes[lane] = step(lanes[lane], wordAt(data + at + 8 * lane));
    std::uint64_t hash = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
    for (std::uint64_t lane : lanes) hash = merge(hash, lane);
    hash += size;
    for (; at + 8 <= size; at += 8) hash = merge(hash, wordAt(data + at));
    if (at < size) {
        std::uint64_t last = 0;  // the bytes left, padded with zeros (the size above tells them apart)
        std::memcpy(&last, data + at, size - at);
        hash = merge(hash, last);
    }
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    return hash ^ (hash >> 32);
}

std::size_t hashPieces(std::size_t bytes) {
    // Rounds up: 0 bytes give 0 pieces, 1 MiB gives 1 and one byte more gives 2.
    return (bytes + hashPieceBytes - 1) / hashPieceBytes;
}

std::uint64_t pieceSum(std::string_view bytes, std::size_t piece) {
    // substr() shortens the last piece and throws when the piece starts beyond the end.
    return wordHash(bytes.substr(piece * hashPieceBytes, hashPieceBytes), piece);
}

std::uint64_t sumOfPieceSums(const std::uint64_t* sums, std::size_t pieces) {
    return wordHash({reinterpret_cast<const char*>(sums), pieces * sizeof *sums});
}

std::uint64_t piecewiseHash(std::string_view bytes) {
    std::vector<std::uint64_t> sums(hashPieces(bytes.size()));
    for (std::size_t piece = 0; piece < sums.size(); ++piece) sums[piece] = pieceSum(bytes, piece);
    return sumOfPieceSums(sums.data(), sums.size());
}

}  // namespace clipboard
