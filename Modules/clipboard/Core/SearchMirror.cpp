#include "clipboard/Core/SearchMirror.h"

#include <algorithm>
#include <cstring>

namespace clipboard {
namespace {

bool contains(const std::string& text, std::string_view part) {
    if (part.empty()) return true;
    return ::memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

std::string foldASCII(std::string_view text) {
    // SQLite's LIKE reads a text only up to a NUL.
    text = text.substr(0, text.find('\0'));
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// NULL first, then by bytes: the index's order for a TEXT column.
int compareSearch(const std::string* a, const std::string* b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return a->compare(*b);
}

}  // namespace

bool SearchMirror::canAnswer(std::string_view term) {
    return term.find_first_of(std::string_view("%_\0", 3)) == std::string_view::npos;
}

SearchMirror::Item SearchMirror::itemOf(Row row) {
    Item item;
    item.hasSearch = row.search.has_value();
    if (row.search) {
        item.folded = foldASCII(*row.search);
        if (item.folded == *row.search) row.search.reset();  // one copy is enough
    }
    item.row = std::move(row);
    return item;
}

bool SearchMirror::before(const Item& a, const Item& b) {
    if (a.row.pinned != b.row.pinned) return a.row.pinned;
    if (a.row.ts != b.row.ts) return a.row.ts > b.row.ts;
    if (int kind = a.row.kind.compare(b.row.kind)) return kind < 0;
    if (int search = compareSearch(a.search(), b.search())) return search < 0;
    return a.row.id < b.row.id;
}

bool SearchMirror::after(const Item& a, const Item& b) {
    return before(b, a);
}

void SearchMirror::rebuild(std::vector<Row> rows) {
    items_.clear();
    items_.reserve(rows.size());
    for (Row& row : rows) items_.push_back(itemOf(std::move(row)));
    std::sort(items_.begin(), items_.end(), after);
    built_ = true;
    textCurrent_ = false;
    // The first text costs most (fresh memory); it is paid here, with the build.
    makeText();
}

void SearchMirror::invalidate() {
    items_.clear();
    items_.shrink_to_fit();
    text_.clear();
    text_.shrink_to_fit();
    starts_.clear();
    textCurrent_ = false;
    built_ = false;
}

void SearchMirror::put(Row row) {
    if (!built_) return;
    erase(row.id);
    Item item = itemOf(std::move(row));
    textCurrent_ = false;
    items_.insert(std::upper_bound(items_.begin(), items_.end(), item, after), std::move(item));
}

void SearchMirror::erase(std::int64_t id) {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.row.id == id; });
    if (it == items_.end()) return;
    items_.erase(it);
    textCurrent_ = false;
}

std::optional<SearchMirror::Row> SearchMirror::find(std::int64_t id) const {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.row.id == id; });
    if (it == items_.end()) return std::nullopt;
    Row row = it->row;
    if (const std::string* search = it->search()) row.search = *search;
    return row;
}

void SearchMirror::makeText() const {
    if (textCurrent_) return;
    std::size_t size = 0;
    for (const Item& item : items_) size += item.folded.size() + 1;
    text_.clear();
    text_.reserve(size);
    starts_.clear();
    starts_.reserve(items_.size() + 1);
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        starts_.push_back(text_.size());
        text_ += it->folded;
        text_ += '\0';
    }
    starts_.push_back(text_.size());
    textCurrent_ = true;
}

bool SearchMirror::matchesFilter(const Item& item, Filter filter) const {
    switch (filter) {
    case Filter::none: return true;
    case Filter::image: return item.row.kind == "image";
    case Filter::url:
        // A NULL search has neither of the words.
        return item.row.kind == "text" && item.hasSearch && (contains(item.folded, "http") || contains(item.folded, "://"));
    }
    return false;
}

std::vector<std::int64_t> SearchMirror::page(Filter filter, std::string_view term, std::int64_t limit,
                                             std::int64_t offset) const {
    std::string folded = foldASCII(term);
    std::vector<std::int64_t> out;
    std::int64_t skipped = 0;
    // One match: counted against the offset or taken; false once the page is full.
    auto take = [&](const Item& item) {
        if (!matchesFilter(item, filter)) return true;
        if (skipped < offset) {
            ++skipped;
            return true;
        }
        out.push_back(item.row.id);
        return static_cast<std::int64_t>(out.size()) < limit;
    };
    if (folded.empty()) {
        // The empty term matches every row, NULL search included.
        for (auto it = items_.rbegin(); it != items_.rend(); ++it)
            if (!take(*it)) break;
        return out;
    }
    makeText();
    std::size_t at = 0;
    while (at < text_.size()) {
        const void* found = ::memmem(text_.data() + at, text_.size() - at, folded.data(), folded.size());
        if (found == nullptr) break;
        std::size_t offsetInText = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
        std::size_t k = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offsetInText) - starts_.begin()) - 1;
        if (!take(items_[items_.size() - 1 - k])) break;
        at = starts_[k + 1];
    }
    return out;
}

}  // namespace clipboard
