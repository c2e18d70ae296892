/*
 * Turns version text into a list of integers and orders, prints and hashes that list. The
 * constructor keeps what stands before the first dash that follows some text, splits it at dots
 * and reads each piece, so a pre-release suffix has no influence on any later operation. Ordering
 * pads the shorter list with zeros, while hashing goes by the list as stored.
 */
#include "ZentProto/SemVer.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace zent {
namespace {

// Drops empty pieces, so "1..2" gives "1" and "2", and empty text gives none. The views point into
// `text`, which must outlive them.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Accepts one optional sign and then digits only: "+3" is 3, while "beta", a lone sign and a
// number beyond 64 bits all count as 0.
std::int64_t partValue(std::string_view piece) {
    std::string_view digits = piece;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    // Parsed with the sign so that the most negative value still fits.
    std::string signedText;
    // `std::from_chars` takes a minus but no plus, so only the minus is put back.
    if (negative) signedText += '-';
    signedText.append(digits);
    std::int64_t value = 0;
    auto result = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (result.ec != std::errc() || result.ptr != signedText.data() + signedText.size()) return 0;
    return value;
}

}  // namespace

SemVer::SemVer(std::string_view text) {
    std::vector<std::string_view> cores = nonEmptyPieces(text, '-');
    // "1.2.3-beta.1" leaves "1.2.3". Text of nothing but dashes has no piece, is used whole and
    // ends up as 0.0.0.
    std::string_view core = cores.empty() ? text : cores.front();
    for (std::string_view piece : nonEmptyPieces(core, '.')) parts.push_back(partValue(piece));
    while (parts.size() < 3) parts.push_back(0);
}

std::string SemVer::description() const {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '.';
        out += std::to_string(parts[i]);
    }
    return out;
}

std::weak_ordering SemVer::operator<=>(const SemVer& other) const {
    std::size_t length = std::max(parts.size(), other.parts.size());
    for (std::size_t i = 0; i < length; ++i) {
        std::int64_t a = i < parts.size() ? parts[i] : 0;
        std::int64_t b = i < other.parts.size() ? other.parts[i] : 0;
        if (a != b) return a < b ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return std::weak_ordering::equivalent;
}

std::size_t SemVer::hash() const {
    std::size_t seed = std::hash<std::size_t>{}(parts.size());
    for (std::int64_t part : parts) seed ^= std::hash<std::int64_t>{}(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

}  // namespace zent
