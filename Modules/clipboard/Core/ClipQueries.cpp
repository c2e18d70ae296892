// The reads behind clip.list, clip.get, clip.copy and clip.stats, and the touch after a copy.
#include "clipboard/Core/ClipDB.h"

#include "clipboard/Core/ClipSettings.h"
#include "ZentProto/UnicodeText.h"

#include <algorithm>
#include <unordered_map>

using zent::store::integerOf;
using zent::store::SQLValue;
using zent::store::textOf;

namespace clipboard {
namespace {

// Answers the read requests over the entries table and moves an entry's ts to the present after a
// copy. A list query is trimmed and split into an optional filter word and a lower-cased term, and
// its limit and offset are bounded, before the mutex is taken. The search mirror then supplies a
// page of ids where it can; otherwise SQLite runs the whole search. Both routes read the same
// columns and share one row conversion. Database access happens under mutex_.
struct ListFilter {
    std::string_view prefix;
    // Appended as it stands to a WHERE clause, hence the leading space and AND. It has to select
    // the same rows as mirrored, because either route may answer a request.
    std::string_view condition;
    SearchMirror::Filter mirrored;
};
constexpr ListFilter listFilters[] = {
    {"/pic", " AND kind='image'", SearchMirror::Filter::image},
    {"/url", " AND kind='text' AND (search LIKE '%http%' OR search LIKE '%://%')", SearchMirror::Filter::url},
};

// entryOf reads these columns by position, so the order here and the indexes there change
// together.
constexpr const char* listColumns = "SELECT id,kind,path,thumb,preview,source,icon_path,pinned,ts FROM entries";

// Only text is folded, so prefix must already be lower case: "/PIC" matches "/pic", but a prefix
// written "/Pic" would match nothing.
bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

ClipEntry entryOf(const zent::store::SQLRow& row) {
    ClipEntry entry;
    entry.id = integerOf(row[0]).value_or(0);
    entry.kind = textOf(row[1]).value_or("text");
    entry.path = textOf(row[2]);
    entry.thumbPath = textOf(row[3]);
    entry.preview = textOf(row[4]).value_or("");
    entry.source = textOf(row[5]);
    entry.iconPath = textOf(row[6]);
    entry.pinned = integerOf(row[7]).value_or(0) != 0;
    entry.ts = integerOf(row[8]).value_or(0);
    return entry;
}

}  // namespace

std::vector<ClipEntry> ClipDB::list(const ClipListParams& params) {
    std::string q = zent::trimSpacesAndTabs(params.query.value_or(""));
    std::string_view condition;
    SearchMirror::Filter mirrored = SearchMirror::Filter::none;
    std::string termSource = q;
    for (const ListFilter& filter : listFilters) {
        // The filter words are ASCII, and only ASCII letters lower-case to ASCII letters, so
        // an ASCII comparison of the start equals comparing the lower-cased query.
        if (!startsWithIgnoringASCIICase(q, filter.prefix)) continue;
        std::string_view rest = std::string_view(q).substr(filter.prefix.size());
        // The filter word must end the query or be followed by a space: "/pic cat" lists images
        // matching "cat", "/pic" alone lists images with an empty term, and "/picture" stays an
        // ordinary search term.
        if (!rest.empty() && rest.front() != ' ') continue;
        condition = filter.condition;
        mirrored = filter.mirrored;
        termSource = zent::trimSpacesAndTabs(rest);
        break;
    }
    std::string term = zent::lowerCased(zent::trimSpacesAndTabs(termSource));
    // An absent limit gives 80, 0 gives 1 and 900 gives 500; a negative offset counts as 0.
    std::int64_t limit = params.limit ? std::clamp<std::int64_t>(*params.limit, 1, 500) : 80;
    std::int64_t offset = params.offset && *params.offset > 0 ? *params.offset : 0;

    std::unique_lock lock(mutex_);
    // snapshotPass reads this under the same lock and puts its write off until searches have
    // paused.
    lastSearch_ = std::chrono::steady_clock::now();
    std::vector<ClipEntry> out;
    // SQLite answers what the mirror cannot, and what the part read so far cannot settle.
    std::optional<std::vector<std::int64_t>> page;
    if (SearchMirror::canAnswer(term)) page = mirroredPage(lock, condition, mirrored, term, limit, offset);
    if (!page) {
        for (const auto& row : db_->query(listStatement(condition), {term, limit, offset})) out.push_back(entryOf(row));
        return out;
    }
    const std::vector<std::int64_t>& ids = *page;
    // An empty page is a settled answer, unlike an absent one, so SQLite is not asked again.
    if (ids.empty()) return out;
    // The ids are our own integers; the page is read in one statement and put in their order.
    std::string sql = std::string(listColumns) + " WHERE id IN (";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) sql += ',';
        sql += std::to_string(ids[i]);
    }
    sql += ")";
    std::unordered_map<std::int64_t, ClipEntry> byID;
    for (const auto& row : db_->query(sql)) {
        ClipEntry entry = entryOf(row);
        byID.emplace(entry.id, std::move(entry));
    }
    // IN promises no row order, so the page's order is restored from ids. An id whose row was not
    // returned is skipped, which can leave the page short.
    for (std::int64_t id : ids)
        if (auto it = byID.find(id); it != byID.end()) out.push_back(std::move(it->second));
    return out;
}

std::string ClipDB::listStatement(std::string_view extraCondition) {
    // % and _ in the term act as LIKE wildcards: the search box has always worked that way.
    std::string sql = std::string(listColumns) +
        "\nWHERE (?1 = '' OR search LIKE '%' || ?1 || '%')";
    // The OR above needs its parentheses: AND binds tighter, so without them an empty term would
    // let every row past the filter.
    sql += extraCondition;
    sql += "\nORDER BY pinned DESC, ts DESC LIMIT ?2 OFFSET ?3";
    return sql;
}

std::optional<ClipDB::Content> ClipDB::full(std::int64_t id) {
    std::lock_guard guard(mutex_);
    auto rows = db_->query("SELECT kind, text, path, ocr_text FROM entries WHERE id=?1", {id});
    if (rows.empty()) return std::nullopt;
    return Content{textOf(rows[0][0]).value_or("text"), textOf(rows[0][1]), textOf(rows[0][2]), textOf(rows[0][3])};
}

std::optional<ClipDetail> ClipDB::detail(std::int64_t id) {
    std::vector<zent::store::SQLRow> rows;
    {
        // The lock covers the query alone; counting and cutting a long text below does not hold up
        // other callers.
        std::lock_guard guard(mutex_);
        rows = db_->query("SELECT id, kind, text, path, ocr_text, source, ts FROM entries WHERE id=?1", {id});
    }
    if (rows.empty()) return std::nullopt;
    const auto& row = rows[0];
    ClipDetail detail;
    detail.id = integerOf(row[0]).value_or(id);
    detail.kind = textOf(row[1]).value_or("text");
    if (auto text = textOf(row[2])) {
        // Counts the whole text, while the text handed back is cut to textCut graphemes, so chars
        // can exceed what is shown.
        detail.chars = static_cast<std::int64_t>(zent::graphemeCount(*text));
        detail.text = zent::graphemePrefix(*text, ClipDetail::textCut);
    }
    detail.path = textOf(row[3]);
    detail.ocrText = textOf(row[4]);
    detail.source = textOf(row[5]);
    detail.ts = integerOf(row[6]).value_or(0);
    return detail;
}

ClipStats ClipDB::stats() {
    std::lock_guard guard(mutex_);
    ClipStats stats;
    stats.total = db_->count("SELECT COUNT(*) FROM entries");
    stats.images = db_->count("SELECT COUNT(*) FROM entries WHERE kind='image'");
    // A negative setting is reported as 0; retentionRule treats both as no age limit.
    stats.retentionDays = std::max<std::int64_t>(retentionDaysOf(settings_), 0);
    stats.notice = healthNotice();
    return stats;
}

// The new ts puts the entry first among those with the same pinned state and restarts its age for
// retention. The snapshot is dropped and the mirror refreshed under the same lock, so a later list
// call sees the new order.
void ClipDB::touch(std::int64_t id) {
    std::lock_guard guard(mutex_);
    db_->execute("UPDATE entries SET ts=?2 WHERE id=?1", {id, clock_.nowMs()});
    noteChange();
    refreshMirrored(id);
}

}  // namespace clipboard
