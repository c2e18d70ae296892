/*
 * Keeps line records in chunks and finds them by index through firstIndex_ or by text offset
 * through the line starts. Reads go through lineAt, which settles a chunk's pendingShift first,
 * while a search by offset allows for the shift in its comparisons. splice edits the chunks around
 * a change and leaves a pending shift on the later ones. Then rebalance evens out the chunk sizes
 * and reindexFrom rebuilds firstIndex_ and size_, in that order, because both are derived from the
 * final layout.
 */
#include "NoteKit/MarkdownLineTable.h"

#include <algorithm>

namespace note {

// A capacity of 0 becomes 1, because rebalance divides by it.
MarkdownLineTable::MarkdownLineTable(std::size_t chunkCapacity) : chunkCapacity_(std::max<std::size_t>(chunkCapacity, 1)) {}

// The index must be below size(): locate answers a larger one with the slot after the last line,
// which holds no record.
const MDLine& MarkdownLineTable::operator[](std::size_t index) const {
    const Position at = locate(index);
    return lineAt(at.chunk, at.offset);
}

MarkdownLineTable::const_iterator MarkdownLineTable::begin() const { return {this, 0, 0}; }

// One chunk past the last at offset 0 is where ++ arrives from the last line. In an empty table it
// equals begin().
MarkdownLineTable::const_iterator MarkdownLineTable::end() const { return {this, chunks_.size(), 0}; }

MarkdownLineTable::const_iterator MarkdownLineTable::iteratorAt(std::size_t index) const {
    if (index >= size_) return end();
    const Position at = locate(index);
    return {this, at.chunk, at.offset};
}

MarkdownLineTable::const_iterator& MarkdownLineTable::const_iterator::operator++() {
    if (++offset_ == table_->chunks_[chunk_].lines.size()) {
        ++chunk_;
        offset_ = 0;
    }
    return *this;
}

// Going back from end() lands on the last line only because no chunk is empty. begin() must not be
// decremented.
MarkdownLineTable::const_iterator& MarkdownLineTable::const_iterator::operator--() {
    if (offset_ == 0) {
        --chunk_;
        offset_ = table_->chunks_[chunk_].lines.size();
    }
    --offset_;
    return *this;
}

const MDLine& MarkdownLineTable::lineAt(std::size_t chunk, std::size_t offset) const {
    const Chunk& c = chunks_[chunk];
    settle(c);
    return c.lines[offset];
}

// Zeroing the shift after adding it keeps a second read from moving the starts again.
void MarkdownLineTable::settle(const Chunk& chunk) const {
    if (chunk.pendingShift == 0) return;
    for (MDLine& line : chunk.lines) line.start += chunk.pendingShift;
    chunk.pendingShift = 0;
}

// An index past the end maps to the end of the last chunk, where an append goes.
MarkdownLineTable::Position MarkdownLineTable::locate(std::size_t index) const {
    if (index >= size_) return {chunks_.size() - 1, chunks_.back().lines.size()};
    // With firstIndex_ {0, 256, 512} and index 300, the search stops at 512, one step back gives
    // chunk 1, and the offset is 300 - 256 = 44.
    auto after = std::upper_bound(firstIndex_.begin(), firstIndex_.end(), index);
    const auto chunk = static_cast<std::size_t>(after - firstIndex_.begin()) - 1;
    return {chunk, index - firstIndex_[chunk]};
}

std::size_t MarkdownLineTable::lastStartingAtOrBefore(std::int32_t offset) const {
    // Starts are compared with the pending offsets added, so a lookup settles nothing.
    auto chunkAfter = std::upper_bound(chunks_.begin(), chunks_.end(), offset, [](std::int32_t value, const Chunk& c) {
        return value < c.lines.front().start + c.pendingShift;
    });
    // Also covers the empty table. Past this check the chosen chunk's first line starts at or
    // before `offset`, so subtracting 1 from either search result stays in range.
    if (chunkAfter == chunks_.begin()) return 0;
    const Chunk& c = *(chunkAfter - 1);
    // The shift is taken off the offset instead of being added to each start: with stored starts
    // 0, 5, 9, a shift of 3 and offset 10, the search looks for 7 and picks the line stored at 5,
    // which really starts at 8.
    auto lineAfter = std::upper_bound(c.lines.begin(), c.lines.end(), offset - c.pendingShift,
                                      [](std::int32_t value, const MDLine& line) { return value < line.start; });
    const auto chunk = static_cast<std::size_t>(chunkAfter - chunks_.begin()) - 1;
    return firstIndex_[chunk] + static_cast<std::size_t>(lineAfter - c.lines.begin()) - 1;
}

void MarkdownLineTable::clear() {
    chunks_.clear();
    firstIndex_.clear();
    size_ = 0;
}

void MarkdownLineTable::append(MDLine line) {
    if (chunks_.empty() || chunks_.back().lines.size() >= chunkCapacity_) {
        firstIndex_.push_back(size_);
        chunks_.emplace_back();
        chunks_.back().lines.reserve(chunkCapacity_);
    }
    Chunk& last = chunks_.back();
    // The new line brings its final start, so a shift still pending here would later be added to
    // it by mistake.
    settle(last);
    last.lines.push_back(std::move(line));
    ++size_;
}

// Equal `from` and `to` make this a pure insertion, and an empty `fresh` a pure deletion.
void MarkdownLineTable::splice(std::size_t from, std::size_t to, std::vector<MDLine> fresh, std::int32_t delta) {
    // No line follows the fresh ones here, so `delta` has nothing to move.
    if (chunks_.empty()) {
        for (MDLine& line : fresh) append(std::move(line));
        return;
    }
    const Position head = locate(from);
    const Position tail = locate(to);
    // The fresh lines carry final starts, so the chunk they join must hold final starts too.
    settle(chunks_[head.chunk]);
    std::size_t firstShifted;  // the first chunk that takes delta as a pending offset
    if (head.chunk == tail.chunk) {
        std::vector<MDLine>& lines = chunks_[head.chunk].lines;
        const auto a = static_cast<std::ptrdiff_t>(head.offset);
        const auto b = static_cast<std::ptrdiff_t>(tail.offset);
        // Must come before the replacement below, which changes where the lines after `to` sit and
        // would put fresh lines in reach of the shift.
        for (auto it = lines.begin() + b; it != lines.end(); ++it) it->start += delta;
        // Old slots are overwritten first and only the difference is inserted or erased: replacing
        // 3 lines by 5 overwrites 3 and inserts 2, so the following records move once.
        const auto common = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(fresh.size()), b - a);
        std::move(fresh.begin(), fresh.begin() + common, lines.begin() + a);
        if (static_cast<std::ptrdiff_t>(fresh.size()) > common)
            lines.insert(lines.begin() + a + common, std::make_move_iterator(fresh.begin() + common),
                         std::make_move_iterator(fresh.end()));
        else
            lines.erase(lines.begin() + a + common, lines.begin() + b);
        firstShifted = head.chunk + 1;
    } else {
        std::vector<MDLine>& first = chunks_[head.chunk].lines;
        first.erase(first.begin() + static_cast<std::ptrdiff_t>(head.offset), first.end());
        first.insert(first.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        Chunk& last = chunks_[tail.chunk];
        last.lines.erase(last.lines.begin(), last.lines.begin() + static_cast<std::ptrdiff_t>(tail.offset));
        // Only lines from `to` on are left in this chunk, so one pending offset serves them all.
        // The chunk ends up right after the head chunk, hence the + 2 below.
        last.pendingShift += delta;
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(head.chunk) + 1,
                      chunks_.begin() + static_cast<std::ptrdiff_t>(tail.chunk));
        firstShifted = head.chunk + 2;
    }
    if (delta != 0)
        for (std::size_t c = firstShifted; c < chunks_.size(); ++c) chunks_[c].pendingShift += delta;
    // rebalance may also redo the chunk before the head, so indexing starts from the chunk it
    // returns.
    reindexFrom(rebalance(head.chunk));
}

// Keeps chunks between a quarter of the capacity and twice it, so that a splice never moves
// more than a couple of chunks' worth of records and the chunk count stays proportional to the
// lines. Only the chunks a splice touched (`touched` and the one after it) can have left those
// bounds; when one has, they are dealt out again evenly together with their neighbours.
// Returns the first chunk whose place or size may have changed.
std::size_t MarkdownLineTable::rebalance(std::size_t touched) {
    const std::size_t lo = touched > 0 ? touched - 1 : 0;
    const std::size_t hi = std::min(touched + 3, chunks_.size());
    bool balanced = true;
    for (std::size_t c = touched; c < std::min(touched + 2, chunks_.size()); ++c) {
        const std::size_t n = chunks_[c].lines.size();
        // A lone small chunk is accepted, having no neighbour to merge with, but an empty one is
        // not, even alone.
        if (n == 0 || n > 2 * chunkCapacity_ || (n < chunkCapacity_ / 4 && chunks_.size() > 1)) balanced = false;
    }
    if (balanced) return touched;

    std::vector<MDLine> gathered;
    for (std::size_t c = lo; c < hi; ++c) {
        // Lines from different chunks are about to share one, so each chunk's own shift has to be
        // applied first.
        settle(chunks_[c]);
        for (MDLine& line : chunks_[c].lines) gathered.push_back(std::move(line));
    }
    std::vector<Chunk> dealt;
    const std::size_t total = gathered.size();
    // Rounding down gives pieces of at least the capacity and less than twice it once there are
    // enough lines: 700 lines at capacity 256 make 2 pieces of 350. With no lines left, no piece
    // is made and the old chunks just go.
    const std::size_t pieces = std::max<std::size_t>(1, total / chunkCapacity_);
    for (std::size_t k = 0; k < pieces && total > 0; ++k) {
        Chunk& piece = dealt.emplace_back();
        const auto begin = gathered.begin() + static_cast<std::ptrdiff_t>(total * k / pieces);
        const auto end = gathered.begin() + static_cast<std::ptrdiff_t>(total * (k + 1) / pieces);
        piece.lines.reserve(std::max(chunkCapacity_, static_cast<std::size_t>(end - begin)));
        piece.lines.assign(std::make_move_iterator(begin), std::make_move_iterator(end));
    }
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(lo), chunks_.begin() + static_cast<std::ptrdiff_t>(hi));
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(lo), std::make_move_iterator(dealt.begin()),
                   std::make_move_iterator(dealt.end()));
    return lo;
}

// Entries before `chunk` must already be right, since each sum builds on the one before it.
void MarkdownLineTable::reindexFrom(std::size_t chunk) {
    firstIndex_.resize(chunks_.size());
    for (std::size_t c = chunk; c < chunks_.size(); ++c)
        firstIndex_[c] = c == 0 ? 0 : firstIndex_[c - 1] + chunks_[c - 1].lines.size();
    size_ = chunks_.empty() ? 0 : firstIndex_.back() + chunks_.back().lines.size();
}

std::vector<std::size_t> MarkdownLineTable::chunkSizes() const {
    std::vector<std::size_t> sizes;
    for (const Chunk& c : chunks_) sizes.push_back(c.lines.size());
    return sizes;
}

// The size test comes first because std::equal is given no end for the other table.
bool MarkdownLineTable::operator==(const MarkdownLineTable& other) const {
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

}  // namespace note
