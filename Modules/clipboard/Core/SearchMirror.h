#pragma once
// The list order and search text of every entry, kept in memory beside the database, so that
// a search is one pass of a TermFinder over the texts in list order instead of a walk over
// the whole table (30-40 ms at 50,000 entries for a word that matches nothing; under 1 ms so).
//
// It answers exactly as the list statement does: a term without LIKE wildcards matches where
// `search LIKE '%term%'` would (ASCII letters without regard to case, everything else byte for
// byte), and the order is that of the list order index, (pinned DESC, ts DESC, kind, search,
// id). Terms it cannot answer so (with % or _, or a NUL) are left to SQLite.
//
// The texts live in one arena, each entry holding offsets into it, so that the mirror costs
// little more than the texts themselves instead of a string (and its allocation) per entry.
#include "clipboard/Core/LargePages.h"
#include "clipboard/Core/TermFinder.h"
#include "clipboard/Core/TextArena.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clipboard {

class SearchMirror {
public:
    struct Row {
        std::int64_t id = 0;
        bool pinned = false;
        std::int64_t ts = 0;
        std::string kind;
        std::optional<std::string> search;
    };
    // The same row over texts it does not own, as a statement's columns give them.
    struct RowView {
        std::int64_t id = 0;
        bool pinned = false;
        std::int64_t ts = 0;
        std::string_view kind;
        std::optional<std::string_view> search;
    };
    static RowView viewOf(const Row& row);
    enum class Filter { none, image, url };

    static bool canAnswer(std::string_view term);

    // Counts matches in list order against the offset and keeps the rest until the page is full.
    class PageFill {
    public:
        PageFill(std::int64_t limit, std::int64_t offset) : limit_(limit), offset_(offset) {}
        // False once the page is full.
        bool take(std::int64_t id);
        bool full() const { return static_cast<std::int64_t>(ids_.size()) >= limit_; }
        // Matches still to come before the page is full, the skipped ones included.
        std::int64_t wanted() const { return offset_ - skipped_ + limit_ - static_cast<std::int64_t>(ids_.size()); }
        std::vector<std::int64_t>& ids() { return ids_; }

    private:
        std::int64_t limit_;
        std::int64_t offset_;
        std::int64_t skipped_ = 0;
        std::vector<std::int64_t> ids_;
    };
    // A search over the rows added so far while building, in list order, carried on over the
    // rows added later without going over the earlier ones again.
    struct PartialSearch {
        PartialSearch(Filter filter, std::string_view term, std::int64_t limit, std::int64_t offset)
            : filter(filter), term(term), fill(limit, offset) {}
        Filter filter;
        std::string term;
        PageFill fill;
        std::size_t searched = 0;  // rows gone over
    };
    // Where a read of the rows not yet added takes up: the last row added, and the ids of the
    // rows added with its pinned and ts (all come again in such a read).
    struct Boundary {
        bool pinned = false;
        std::int64_t ts = 0;
        std::vector<std::int64_t> ids;
    };

    bool built() const { return built_; }
    void rebuild(std::vector<Row> rows);
    // A build a row at a time: add() each, then seal(). Rows added in list order (as the list
    // order index reads them) are searchable with searchAdded() while the build goes on, and
    // seal() has no sorting left to do; other orders are sorted by seal().
    void add(const RowView& row);
    // Adds the rows of another build, after those added so far.
    void append(const SearchMirror& part);
    void seal();
    // While building: goes on with the search over the rows added since it last ran; true once
    // its page is full. Rows added in list order answer exactly as the whole history would.
    bool searchAdded(PartialSearch& search) const;
    // While building: none before the first row.
    std::optional<Boundary> boundary() const;
    // Drops everything; the next search has to rebuild first.
    void invalidate();
    // The same, keeping the memory for the next rows (the load's slices).
    void clear();

    // Inserts the row or replaces the one with its id.
    void put(const Row& row);
    void erase(std::int64_t id);
    // The stored row with this id, to change and put back.
    std::optional<Row> find(std::int64_t id) const;
    std::size_t size() const { return items_.size(); }

    // Ids of one page of matches in list order; `term` lower-cased, canAnswer(term) true.
    std::vector<std::int64_t> page(Filter filter, std::string_view term, std::int64_t limit, std::int64_t offset) const;

private:
    friend class MirrorSnapshot;  // writes and reads the whole state below

    // 32 bytes: the mirror's cost beside the texts is mostly this, once per entry.
    struct Item {
        std::int64_t id = 0;
        std::int64_t ts = 0;
        // Arena offset of the search text with ASCII letters lower-cased, cut at a NUL as LIKE
        // reads it. The text as stored is the same bytes (most texts), or, with ownCopy, a copy
        // of its own right after the folded one.
        std::uint64_t folded : 40 = 0;
        std::uint64_t kind : 16 = 0;  // index into kinds_
        std::uint64_t pinned : 1 = 0;
        std::uint64_t hasSearch : 1 = 0;
        std::uint64_t ownCopy : 1 = 0;
        std::uint32_t foldedSize = 0;
        std::uint32_t searchSize = 0;
    };
    Item itemOf(const RowView& row);
    std::uint16_t kindIndex(std::string_view name);
    std::string_view foldedOf(const Item& item) const { return {arena_.data() + item.folded, item.foldedSize}; }
    std::optional<std::string_view> searchOf(const Item& item) const;
    // The arena offset after the item's texts.
    static std::uint64_t storedEnd(const Item& item) {
        return item.folded + (item.ownCopy ? item.foldedSize : 0) + (item.hasSearch ? item.searchSize : 0);
    }
    // List order. Inline up to the keys, which nearly always settle it: the snapshot's read
    // checks the order of every item.
    bool before(const Item& a, const Item& b) const {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.ts != b.ts) return a.ts > b.ts;
        return beforeAmongEqualKeys(a, b);
    }
    bool beforeAmongEqualKeys(const Item& a, const Item& b) const;  // same pinned and ts
    using Items = std::vector<Item, BulkAllocator<Item>>;
    Items::const_iterator findItem(std::int64_t id) const;
    // Appends to the arena.
    std::uint64_t store(std::string_view text);
    // Copies the live texts into a fresh arena once dropped ones make up half of it.
    void compactIfWasteful();
    // Counts the arena's bytes afresh when it has grown or shrunk by half since the last count.
    void recountIfChanged();
    // Calls take(item) for each item from `first` to `last` (in list order) whose text holds
    // the term and that passes the filter, until take returns false.
    template <class It, class Take>
    void eachMatch(It first, It last, Filter filter, std::string_view term, Take&& take) const;

    // Once built, in reverse list order, so that a new copy (newest, unpinned) goes in near
    // the end instead of moving every item; while building, in the order added.
    Items items_;
    TextArena arena_;
    std::size_t wasted_ = 0;  // arena bytes no item refers to any more
    std::vector<std::string> kinds_;
    // Byte counts of the arena (a sample), for the finder to pick a term's rarest bytes.
    ByteCounts counts_{};
    std::size_t countedSize_ = 0;  // the arena's size when counted
    bool built_ = false;
};

}  // namespace clipboard
