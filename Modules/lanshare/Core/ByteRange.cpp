/*
 * Turns a Range header into the first and last byte to send, both inclusive, plus an outcome. A
 * missing or unusable header means the whole file; otherwise only the first range listed counts.
 */
#include "lanshare/Core/ByteRange.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace lanshare {
namespace {

// An optional "+" and digits only; anything else, or a value beyond 64 bits, is no number.
std::optional<std::int64_t> readNumber(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    // from_chars stops at the first non-digit, so "12x" is caught by comparing the end.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

ByteRange ByteRange::apply(const std::string* rangeHeader, std::int64_t size) {
    // An empty file gives 0 as well, so the end alone does not tell it from a file of one byte.
    const std::int64_t last = std::max<std::int64_t>(size - 1, 0);
    ByteRange range{Outcome::whole, 0, last};
    if (rangeHeader == nullptr || !rangeHeader->starts_with("bytes=")) return range;

    std::string_view spec = std::string_view(*rangeHeader).substr(6);
    std::string_view first;
    // Skips empty items: "bytes=,5-9,20-30" yields 5-9.
    while (!spec.empty()) {
        const std::size_t comma = spec.find(',');
        first = spec.substr(0, comma);
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        if (!first.empty()) break;
    }
    if (first.empty()) return range;
    const std::size_t dash = first.find('-');
    if (dash == std::string_view::npos || first.find('-', dash + 1) != std::string_view::npos) return range;

    const std::string_view a = first.substr(0, dash);
    const std::string_view b = first.substr(dash + 1);
    const std::optional<std::int64_t> from = readNumber(a);
    const std::optional<std::int64_t> to = readNumber(b);
    range.outcome = Outcome::partial;
    if (a.empty() && to) {
        // A suffix counts from the end: "-200" of 1000 bytes starts at 800, and "-5000" at 0.
        range.start = std::max<std::int64_t>(size - *to, 0);
    } else if (from) {
        range.start = *from;
        // An end past the file is clipped: "900-5000" of 1000 bytes ends at 999.
        if (to) range.end = std::min<std::int64_t>(*to, size - 1);
    }
    // Every other shape (a bare "-", a start that is no number) asks for the whole file as 206.
    if (range.end < range.start || range.start >= size) range.outcome = Outcome::unsatisfiable;
    return range;
}

}  // namespace lanshare
