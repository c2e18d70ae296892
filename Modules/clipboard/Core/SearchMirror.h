#pragma once
// The list order and search text of every entry, kept in memory beside the database, so that
// a search is one pass of memmem over the texts in list order instead of a walk over the
// whole table (30-40 ms at 50,000 entries for a word that matches nothing).
//
// It answers exactly as the list statement does: a term without LIKE wildcards matches where
// `search LIKE '%term%'` would (ASCII letters without regard to case, everything else byte for
// byte), and the order is that of the list order index, (pinned DESC, ts DESC, kind, search,
// id). Terms it cannot answer so (with % or _, or a NUL) are left to SQLite.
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
    enum class Filter { none, image, url };

    static bool canAnswer(std::string_view term);

    bool built() const { return built_; }
    void rebuild(std::vector<Row> rows);
    // Drops everything; the next search has to rebuild first.
    void invalidate();

    // Inserts the row or replaces the one with its id.
    void put(Row row);
    void erase(std::int64_t id);
    // The stored row with this id, to change and put back.
    std::optional<Row> find(std::int64_t id) const;

    // Ids of one page of matches in list order; `term` lower-cased, canAnswer(term) true.
    std::vector<std::int64_t> page(Filter filter, std::string_view term, std::int64_t limit, std::int64_t offset) const;

private:
    struct Item {
        Row row;             // its search moved into `folded` when folding leaves it unchanged (most)
        std::string folded;  // search with ASCII letters lower-cased, cut at a NUL as LIKE reads it
        bool hasSearch = false;
        const std::string* search() const { return row.search ? &*row.search : hasSearch ? &folded : nullptr; }
    };
    static Item itemOf(Row row);
    static bool before(const Item& a, const Item& b);  // list order
    static bool after(const Item& a, const Item& b);

    // Every folded text in list order, each ended by a NUL (which no folded text holds, so no
    // match spans two), and where each starts: one memmem pass finds the matches in order.
    // Made again at the first search after a change.
    void makeText() const;
    bool matchesFilter(const Item& item, Filter filter) const;

    // In reverse list order, so that a new copy (newest, unpinned) goes in near the end
    // instead of moving every item.
    std::vector<Item> items_;
    mutable std::string text_;
    mutable std::vector<std::size_t> starts_;
    mutable bool textCurrent_ = false;
    bool built_ = false;
};

}  // namespace clipboard
