#include "ZentProto/LineFramer.h"

#include <cstring>

namespace zent {

LineFramer::LineFramer(std::int64_t maxBytes) : maxBytes_(maxBytes) {}

std::vector<std::string> LineFramer::push(std::string_view chunk) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (position < chunk.size()) {
        const void* found = std::memchr(chunk.data() + position, '\n', chunk.size() - position);
        if (found == nullptr) break;
        std::size_t end = static_cast<const char*>(found) - chunk.data();
        std::string_view piece = chunk.substr(position, end - position);
        if (discarding_) {
            // The tail of an over-long line: it was counted when skipping began.
            discarding_ = false;
            buffer_.clear();
        } else if (static_cast<std::int64_t>(buffer_.size() + piece.size()) <= maxBytes_) {
            if (buffer_.empty()) {
                addLine(lines, piece);  // the whole line came in this chunk: straight from it
            } else {
                buffer_.append(piece);
                finishLine(lines);
            }
        } else {
            ++dropped_;
            resetBuffer();
        }
        position = end + 1;
    }
    std::string_view rest = chunk.substr(position);
    if (discarding_ || rest.empty()) return lines;
    if (static_cast<std::int64_t>(buffer_.size() + rest.size()) <= maxBytes_) {
        buffer_.append(rest);
    } else {
        ++dropped_;
        discarding_ = true;
        resetBuffer();
    }
    return lines;
}

namespace {

// Only one CR goes: the limit was checked with it, and a second one is content.
std::string_view withoutCR(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

void LineFramer::addLine(std::vector<std::string>& lines, std::string_view line) {
    line = withoutCR(line);
    if (!isBlank(line)) lines.emplace_back(line);
}

void LineFramer::finishLine(std::vector<std::string>& lines) {
    if (buffer_.capacity() <= keptCapacity) {
        addLine(lines, buffer_);
        buffer_.clear();
        return;
    }
    // A large line leaves in the buffer it was gathered in: a copy would cost as much again as
    // gathering it, and the buffer would not be kept anyway.
    buffer_.resize(withoutCR(buffer_).size());
    if (!isBlank(buffer_)) lines.push_back(std::move(buffer_));
    buffer_ = std::string();
}

void LineFramer::resetBuffer() {
    buffer_.clear();
    // A buffer grown for one large line would otherwise stay at its peak for good.
    if (buffer_.capacity() > keptCapacity) buffer_.shrink_to_fit();
}

}  // namespace zent
