#pragma once
// The line records of a document, kept in chunks of a few hundred lines. An edit moves only
// the records of the chunks it touches; every later chunk takes the change of length as one
// pending offset, added to its lines' starts when the chunk is next read. On a long note this
// turns the cost of a line break from one pass over every following line into a pass over
// one chunk plus one addition per chunk.
//
// Reading a line through a const table may settle its chunk's pending offset, so a table must
// not be read from two threads at once (a document belongs to its editor's thread anyway).
// References stay valid until the next change to the table.
#include "NoteKit/MarkdownTypes.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace note {

class MarkdownLineTable {
public:
    class const_iterator;
    using iterator = const_iterator;
    using value_type = MDLine;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const MDLine&;
    using const_reference = const MDLine&;

    static constexpr std::size_t defaultChunkCapacity = 256;

    // A smaller capacity only exists so that tests reach chunk boundaries with a few lines.
    explicit MarkdownLineTable(std::size_t chunkCapacity = defaultChunkCapacity);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const MDLine& operator[](std::size_t index) const;
    const MDLine& front() const { return (*this)[0]; }
    const MDLine& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator iteratorAt(std::size_t index) const;  // end() for an index past the last line

    // The index of the last line whose start is at most `offset`, by binary search over the
    // starts; 0 when the table is empty or its first line starts after `offset`.
    std::size_t lastStartingAtOrBefore(std::int32_t offset) const;

    void clear();
    void append(MDLine line);
    // Replaces the lines [from, to) by `fresh` and moves the start of every line from `to` on
    // by `delta`. Requires from <= to <= size().
    void splice(std::size_t from, std::size_t to, std::vector<MDLine> fresh, std::int32_t delta);

    // Compares the lines, not how they happen to be chunked.
    bool operator==(const MarkdownLineTable& other) const;

    // The number of lines in each chunk; for tests of the chunking itself.
    std::vector<std::size_t> chunkSizes() const;

private:
    struct Chunk {
        // Mutable because reading a line applies the pending offset first.
        mutable std::vector<MDLine> lines;
        mutable std::int32_t pendingShift = 0;
    };

    struct Position {
        std::size_t chunk;
        std::size_t offset;
    };

    const MDLine& lineAt(std::size_t chunk, std::size_t offset) const;
    void settle(const Chunk& chunk) const;
    Position locate(std::size_t index) const;
    std::size_t rebalance(std::size_t touched);
    void reindexFrom(std::size_t chunk);

    std::size_t chunkCapacity_;
    std::vector<Chunk> chunks_;        // never holds an empty chunk
    std::vector<std::size_t> firstIndex_;  // the index of each chunk's first line
    std::size_t size_ = 0;
};

// Walks the lines in order, one chunk after the other.
class MarkdownLineTable::const_iterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = MDLine;
    using difference_type = std::ptrdiff_t;
    using pointer = const MDLine*;
    using reference = const MDLine&;

    const_iterator() = default;

    reference operator*() const { return table_->lineAt(chunk_, offset_); }
    pointer operator->() const { return &**this; }
    const_iterator& operator++();
    const_iterator operator++(int) {
        const_iterator before = *this;
        ++*this;
        return before;
    }
    const_iterator& operator--();
    const_iterator operator--(int) {
        const_iterator before = *this;
        --*this;
        return before;
    }
    bool operator==(const const_iterator& other) const { return chunk_ == other.chunk_ && offset_ == other.offset_; }

private:
    friend class MarkdownLineTable;
    const_iterator(const MarkdownLineTable* table, std::size_t chunk, std::size_t offset)
        : table_(table), chunk_(chunk), offset_(offset) {}

    const MarkdownLineTable* table_ = nullptr;
    std::size_t chunk_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace note
