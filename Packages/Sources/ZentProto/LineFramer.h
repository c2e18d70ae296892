#pragma once
// Turns byte chunks that may end anywhere into complete lines. A line longer than maxBytes
// is thrown away whole, however long it grows, and the framer resynchronises at the next
// line feed, so one line never costs more memory than the limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

class LineFramer {
public:
    explicit LineFramer(std::int64_t maxBytes);

    // The lines this chunk completed, in order, without line feed and one trailing CR;
    // blank lines (only spaces and tabs) are left out.
    std::vector<std::string> push(std::string_view chunk);

    std::int64_t maxBytes() const { return maxBytes_; }
    std::int64_t dropped() const { return dropped_; }

private:
    static void addLine(std::vector<std::string>& lines, std::string_view line);
    void finishLine(std::vector<std::string>& lines);
    void resetBuffer();
    static constexpr std::size_t keptCapacity = 256 * 1024;

    std::int64_t maxBytes_;
    std::string buffer_;
    bool discarding_ = false;
    std::int64_t dropped_ = 0;
};

}  // namespace zent
