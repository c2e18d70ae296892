#pragma once
// The one byte range a download honours, from the value of its Range header.
#include <cstdint>
#include <optional>
#include <string_view>

namespace lanshare {

struct ByteRange {
    enum class Outcome { whole, partial, unsatisfiable };

    Outcome outcome = Outcome::whole;
    std::int64_t start = 0;
    std::int64_t end = 0;  // inclusive

    // Only the first range of a "bytes=" list counts; a value of another unit, or one that does
    // not read as a range, leaves the whole file.
    static ByteRange apply(const std::string* rangeHeader, std::int64_t size);

    // Bytes the body carries.
    std::int64_t length(std::int64_t size) const { return size == 0 ? 0 : end - start + 1; }
};

}  // namespace lanshare
