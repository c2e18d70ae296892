#include "clipboard/Core/SearchMirror.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace clipboard {
namespace {

// SQLite's LIKE reads a text only up to a NUL.
std::string_view likeRead(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// Eight bytes at a time: the load reads every text once, and most have no capital.
bool needsFolding(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // With each byte's high bit set first, no subtraction borrows from the next byte: a
        // high bit left says the low seven bits are at least 'A', resp. past 'Z'.
        std::uint64_t fromA = (word | highs) - ones * 'A';
        std::uint64_t pastZ = (word | highs) - ones * ('Z' + 1);
        if (fromA & ~pastZ & ~word & highs) return true;
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string foldASCII(std::string_view text) {
    std::string out(likeRead(text));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// NULL first, then by bytes: the index's order for a TEXT column.
int compareSearch(const std::optional<std::string_view>& a, const std::optional<std::string_view>& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return a->compare(*b);
}

}  // namespace

bool SearchMirror::canAnswer(std::string_view term) {
    return term.find_first_of(std::string_view("%_\0", 3)) == std::string_view::npos;
}

std::uint64_t SearchMirror::store(std::string_view text) {
    return arena_.append(text);
}

SearchMirror::RowView SearchMirror::viewOf(const Row& row) {
    RowView view{row.id, row.pinned, row.ts, row.kind, std::nullopt};
    if (row.search) view.search = *row.search;
    return view;
}

std::uint16_t SearchMirror::kindIndex(std::string_view name) {
    auto kind = std::find(kinds_.begin(), kinds_.end(), name);
    if (kind == kinds_.end()) {
        if (kinds_.size() > UINT16_MAX) throw std::length_error("too many kinds of entry");
        kind = kinds_.emplace(kinds_.end(), name);
    }
    return static_cast<std::uint16_t>(kind - kinds_.begin());
}

SearchMirror::Item SearchMirror::itemOf(const RowView& row) {
    Item item;
    item.id = row.id;
    item.ts = row.ts;
    item.pinned = row.pinned;
    item.kind = kindIndex(row.kind);
    // Even an entry without text has its place in the arena's order (see eachMatch).
    item.folded = arena_.size();
    if (!row.search) return item;
    std::string_view search = *row.search;
    if (search.size() > UINT32_MAX) throw std::length_error("search text too long");
    item.hasSearch = true;
    item.searchSize = static_cast<std::uint32_t>(search.size());
    std::string_view read = likeRead(search);
    item.foldedSize = static_cast<std::uint32_t>(read.size());
    if (needsFolding(read)) {
        item.folded = store(foldASCII(search));
        item.ownCopy = true;
        store(search);
    } else {
        // The folded text is the start of the stored one: one copy serves both.
        item.folded = store(search);
    }
    return item;
}

std::optional<std::string_view> SearchMirror::searchOf(const Item& item) const {
    if (!item.hasSearch) return std::nullopt;
    return std::string_view(arena_.data() + item.folded + (item.ownCopy ? item.foldedSize : 0), item.searchSize);
}

bool SearchMirror::beforeAmongEqualKeys(const Item& a, const Item& b) const {
    if (a.kind != b.kind)
        if (int kind = kinds_[a.kind].compare(kinds_[b.kind])) return kind < 0;
    if (int search = compareSearch(searchOf(a), searchOf(b))) return search < 0;
    return a.id < b.id;
}

void SearchMirror::add(const RowView& row) {
    items_.push_back(itemOf(row));
}

void SearchMirror::append(const SearchMirror& part) {
    std::uint64_t base = store(part.arena_.view());
    if (items_.size() + part.items_.size() > items_.capacity())
        items_.reserve(std::max(items_.size() + part.items_.size(), 2 * items_.capacity()));
    std::vector<std::uint16_t> kinds;
    for (const std::string& kind : part.kinds_) kinds.push_back(kindIndex(kind));
    for (Item item : part.items_) {
        item.folded += base;
        item.kind = kinds[item.kind];
        items_.push_back(item);
    }
    recountIfChanged();
}

void SearchMirror::recountIfChanged() {
    if (arena_.size() < 2 * countedSize_ && 2 * arena_.size() > countedSize_) return;
    counts_ = sampleByteCounts(arena_.view());
    countedSize_ = arena_.size();
}

void SearchMirror::seal() {
    auto reverseListOrder = [this](const Item& a, const Item& b) { return before(b, a); };
    // Rows read along the list order index came in list order: turned round, they are in place.
    std::reverse(items_.begin(), items_.end());
    if (!std::is_sorted(items_.begin(), items_.end(), reverseListOrder))
        std::sort(items_.begin(), items_.end(), reverseListOrder);
    items_.shrink_to_fit();
    arena_.shrinkToFit();
    arena_.useLargePages(false);  // from here on texts come a few at a time
    counts_ = sampleByteCounts(arena_.view());
    countedSize_ = arena_.size();
    built_ = true;
}

void SearchMirror::rebuild(std::vector<Row> rows) {
    invalidate();
    items_.reserve(rows.size());
    for (const Row& row : rows) add(viewOf(row));
    seal();
}

void SearchMirror::invalidate() {
    clear();
    items_.shrink_to_fit();
    arena_ = TextArena();
    arena_.useLargePages(true);  // the next build reads the whole history
}

void SearchMirror::clear() {
    items_.clear();
    arena_.clear();
    wasted_ = 0;
    kinds_.clear();
    counts_ = {};
    countedSize_ = 0;
    built_ = false;
}

void SearchMirror::put(const Row& row) {
    if (!built_) return;
    erase(row.id);
    Item item = itemOf(viewOf(row));
    auto at = std::upper_bound(items_.begin(), items_.end(), item, [this](const Item& a, const Item& b) { return before(b, a); });
    items_.insert(at, item);
}

SearchMirror::Items::const_iterator SearchMirror::findItem(std::int64_t id) const {
    return std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
}

void SearchMirror::erase(std::int64_t id) {
    auto it = findItem(id);
    if (it == items_.end()) return;
    if (it->hasSearch) wasted_ += it->searchSize + (it->ownCopy ? it->foldedSize : 0);
    items_.erase(it);
    compactIfWasteful();
}

void SearchMirror::compactIfWasteful() {
    if (wasted_ < 4096 || wasted_ * 2 < arena_.size()) return;
    TextArena old = std::move(arena_);
    arena_.reserve(old.size() - wasted_);
    for (Item& item : items_) {
        // The folded text and its own copy, if any, lie together: they move as one.
        std::uint64_t from = item.folded;
        item.folded = store(std::string_view(old.data() + from, storedEnd(item) - from));
    }
    wasted_ = 0;
    recountIfChanged();
}

std::optional<SearchMirror::Row> SearchMirror::find(std::int64_t id) const {
    auto it = findItem(id);
    if (it == items_.end()) return std::nullopt;
    Row row{it->id, it->pinned != 0, it->ts, kinds_[it->kind], std::nullopt};
    if (auto search = searchOf(*it)) row.search = std::string(*search);
    return row;
}

bool SearchMirror::PageFill::take(std::int64_t id) {
    if (skipped_ < offset_) {
        ++skipped_;
        return true;
    }
    ids_.push_back(id);
    return !full();
}

template <class It, class Take>
void SearchMirror::eachMatch(It first, It last, Filter filter, std::string_view term, Take&& take) const {
    std::string folded = foldASCII(term);
    const TermFinder finder(folded, counts_);
    const TermFinder http("http", counts_), scheme("://", counts_);
    // The filters' kinds by index: none when no entry has the kind.
    auto indexOf = [this](std::string_view name) -> std::optional<std::uint64_t> {
        auto kind = std::find(kinds_.begin(), kinds_.end(), name);
        if (kind == kinds_.end()) return std::nullopt;
        return static_cast<std::uint64_t>(kind - kinds_.begin());
    };
    const std::optional<std::uint64_t> image = indexOf("image"), text = indexOf("text");
    auto passes = [&](const Item& item) {
        switch (filter) {
        case Filter::none: return true;
        case Filter::image: return item.kind == image;
        case Filter::url:
            // A NULL search has neither of the words.
            return item.kind == text && item.hasSearch && (http.foundIn(foldedOf(item)) || scheme.foundIn(foldedOf(item)));
        }
        return false;
    };
    if (folded.empty()) {
        for (; first != last; ++first)
            if (passes(*first) && !take(*first)) return;
        return;
    }
    const char* arena = arena_.data();
    while (first != last) {
        // A run of entries whose texts follow one another in the arena, as the load and each
        // compaction lay them down: one pass of the finder finds their matches in order.
        It end = first + 1;
        while (end != last && end->folded >= (end - 1)->folded + (end - 1)->foldedSize) ++end;
        const char* stop = arena + (end - 1)->folded + (end - 1)->foldedSize;
        It from = first;
        while (const char* found = finder.find(arena + from->folded, stop)) {
            std::uint64_t hit = static_cast<std::uint64_t>(found - arena);
            // The entry whose text the hit starts in (or after, in a stored unfolded copy).
            It item = std::upper_bound(from, end, hit, [](std::uint64_t offset, const Item& i) { return offset < i.folded; }) - 1;
            // A hit running past the text's end is no match, nor is any later one in it.
            if (hit + folded.size() <= item->folded + item->foldedSize && passes(*item) && !take(*item)) return;
            from = item + 1;
            if (from == end) break;
        }
        first = end;
    }
}

bool SearchMirror::searchAdded(PartialSearch& search) const {
    PageFill& fill = search.fill;
    if (!fill.full())
        eachMatch(items_.begin() + static_cast<std::ptrdiff_t>(search.searched), items_.end(), search.filter, search.term,
                  [&](const Item& item) { return fill.take(item.id); });
    search.searched = items_.size();
    return fill.full();
}

std::optional<SearchMirror::Boundary> SearchMirror::boundary() const {
    if (items_.empty()) return std::nullopt;
    const Item& last = items_.back();
    Boundary boundary{last.pinned != 0, last.ts, {}};
    for (auto it = items_.rbegin(); it != items_.rend() && it->pinned == last.pinned && it->ts == last.ts; ++it)
        boundary.ids.push_back(it->id);
    return boundary;
}

std::vector<std::int64_t> SearchMirror::page(Filter filter, std::string_view term, std::int64_t limit,
                                             std::int64_t offset) const {
    PageFill fill(limit, offset);
    eachMatch(items_.rbegin(), items_.rend(), filter, term, [&](const Item& item) { return fill.take(item.id); });
    return std::move(fill.ids());
}

}  // namespace clipboard
