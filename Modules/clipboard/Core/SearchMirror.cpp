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

void SearchMirror::rebuild(std::vector<Row> rows) {
    items_.clear();
    items_.reserve(rows.size());
    for (Row& row : rows) items_.push_back(itemOf(std::move(row)));
    std::sort(items_.begin(), items_.end(), before);
    built_ = true;
}

void SearchMirror::invalidate() {
    items_.clear();
    items_.shrink_to_fit();
    built_ = false;
}

void SearchMirror::put(Row row) {
    if (!built_) return;
    erase(row.id);
    Item item = itemOf(std::move(row));
    items_.insert(std::upper_bound(items_.begin(), items_.end(), item, before), std::move(item));
}

void SearchMirror::erase(std::int64_t id) {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.row.id == id; });
    if (it != items_.end()) items_.erase(it);
}

std::optional<SearchMirror::Row> SearchMirror::find(std::int64_t id) const {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.row.id == id; });
    if (it == items_.end()) return std::nullopt;
    Row row = it->row;
    if (const std::string* search = it->search()) row.search = *search;
    return row;
}

std::vector<std::int64_t> SearchMirror::page(Filter filter, std::string_view term, std::int64_t limit,
                                             std::int64_t offset) const {
    std::string folded = foldASCII(term);
    term = folded;
    std::vector<std::int64_t> out;
    std::int64_t skipped = 0;
    for (const Item& item : items_) {
        // A NULL search matches no term and neither of the /url words, but the empty term.
        if (!term.empty() && (!item.hasSearch || !contains(item.folded, term))) continue;
        if (filter == Filter::image && item.row.kind != "image") continue;
        if (filter == Filter::url &&
            (item.row.kind != "text" || !item.hasSearch || (!contains(item.folded, "http") && !contains(item.folded, "://"))))
            continue;
        if (skipped < offset) {
            ++skipped;
            continue;
        }
        out.push_back(item.row.id);
        if (static_cast<std::int64_t>(out.size()) >= limit) break;
    }
    return out;
}

}  // namespace clipboard
