// Retention, purge and deletion of entries with their files, and the rows the start-up
// maintenance fills in.
#include "clipboard/Core/ClipDB.h"

#include "clipboard/Core/ClipSettings.h"
#include "clipboard/Core/ClipText.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace fs = std::filesystem;
using zent::store::integerOf;
using zent::store::SQLValue;
using zent::store::textOf;

namespace clipboard {
namespace {

constexpr std::pair<std::string_view, std::int64_t> purgeScopes[] = {{"1d", 1}, {"7d", 7}, {"30d", 30}, {"365d", 365}};

}  // namespace

void ClipDB::prune() {
    std::lock_guard guard(mutex_);
    pruneLocked();
}

void ClipDB::pruneLocked() {
    RetentionRule rule = retentionRule(retentionDaysOf(settings_), clock_.nowMs());
    if (rule.cutoff) deleteWhere("pinned=0 AND ts < ?1", {*rule.cutoff});
    // The surplus is chosen inside the same statements that delete it, so the files removed
    // are exactly those of the rows removed.
    // All rows are counted first, on the smallest index: the unpinned ones only along the list
    // order index, which carries every search text, and only when the history may be over.
    // Each count walks a whole index with the store's lock held (3 ms at 50,000 rows, while
    // the first searches after start wait): the total serves the planner's figures too.
    std::int64_t rows = db_->count("SELECT COUNT(*) FROM entries");
    if (rows > rule.cap && db_->count("SELECT COUNT(*) FROM entries WHERE pinned=0") > rule.cap) {
        deleteWhere("id IN (SELECT id FROM entries WHERE pinned=0 ORDER BY ts DESC LIMIT -1 OFFSET ?1)", {rule.cap});
        rows = db_->count("SELECT COUNT(*) FROM entries");
    }
    keepPlannerStatsFresh(rows);
}

void ClipDB::keepPlannerStatsFresh(std::int64_t rows) {
    // Without figures the planner takes the (kind, thash) index for the /url filter, as if
    // few rows were text, and then sorts the whole history; with them it walks the list order
    // index and stops at the page's end. ANALYZE is redone whenever the history has doubled or
    // halved since.
    constexpr std::int64_t worthAnalyzing = 1000;
    if (rows < worthAnalyzing) return;
    std::int64_t analyzed = 0;
    if (db_->count("SELECT COUNT(*) FROM sqlite_master WHERE name='sqlite_stat1'") > 0) {
        auto stat = db_->query("SELECT stat FROM sqlite_stat1 WHERE tbl='entries' AND idx='idx_dedup'");
        if (!stat.empty()) analyzed = std::atoll(textOf(stat[0][0]).value_or("0").c_str());
    }
    if (analyzed == 0 || rows > 2 * analyzed || 2 * rows < analyzed) db_->execute("ANALYZE entries");
}

std::int64_t ClipDB::purge(std::string_view scope) {
    std::lock_guard guard(mutex_);
    if (scope == "all") {
        deleteWhere("1=1");
        removeUnreferencedLocked();
    } else {
        for (const auto& [name, days] : purgeScopes) {
            if (scope != name) continue;
            if (auto cutoff = cutoffBefore(days, clock_.nowMs())) deleteWhere("pinned=0 AND ts < ?1", {*cutoff});
        }
    }
    return db_->count("SELECT COUNT(*) FROM entries");
}

void ClipDB::deleteEntry(std::int64_t id) {
    std::lock_guard guard(mutex_);
    deleteWhere("id=?1", {id});
}

void ClipDB::clearUnpinned() {
    std::lock_guard guard(mutex_);
    deleteWhere("pinned=0");
    // Clearing means every stored copy is gone, including files an earlier crash left unowned.
    removeUnreferencedLocked();
}

std::vector<fs::path> ClipDB::unreferencedFiles() {
    if (health_ == Health::failed) return {};
    // The names are first read on a connection of this call's own, outside the store's lock:
    // the read walks every row, long texts included, and searches would wait for it. What it
    // finds unowned is confirmed under the lock, where no copy can take a file in meanwhile.
    std::vector<fs::path> candidates;
    {
        // Leaves the file's mode and journal alone: see the mirror's reader.
        zent::store::OpenOptions options;
        options.fileMode = std::nullopt;
        options.writeAheadLog = false;
        zent::store::Database reader(db_->file(), [this](std::string_view line) {
            std::lock_guard guard(mutex_);
            if (log_) log_(line);
        }, options);
        candidates = unreferencedBy(reader);
    }
    if (candidates.empty()) return {};
    std::lock_guard guard(mutex_);
    std::vector<fs::path> unowned = unreferencedLocked();
    std::erase_if(unowned, [&](const fs::path& file) { return std::find(candidates.begin(), candidates.end(), file) == candidates.end(); });
    return unowned;
}

std::vector<fs::path> ClipDB::unreferencedLocked() {
    if (health_ == Health::failed) return {};
    return unreferencedBy(*db_);
}

std::vector<fs::path> ClipDB::unreferencedBy(zent::store::Database& db) {
    // The closing row proves the whole list was read: a failed read must not make every
    // image look unowned.
    auto rows = db.query(
        "SELECT 0, path FROM entries WHERE path IS NOT NULL UNION ALL "
        "SELECT 0, thumb FROM entries WHERE thumb IS NOT NULL UNION ALL SELECT 1, NULL");
    if (rows.empty() || integerOf(rows.back()[0]) != 1) return {};
    std::vector<std::string> referenced;
    referenced.reserve(rows.size());
    for (const auto& row : rows)
        if (auto path = textOf(row[1])) referenced.push_back(std::move(*path));
    return images_.unreferenced(referenced);
}

void ClipDB::removeUnreferencedLocked() {
    for (const fs::path& file : unreferencedLocked()) images_.removeOwned(file);
}

void ClipDB::setPinned(std::int64_t id, bool pinned) {
    std::lock_guard guard(mutex_);
    db_->execute("UPDATE entries SET pinned=?2 WHERE id=?1", {id, zent::store::sqlBool(pinned)});
    noteChange();
    refreshMirrored(id);
}

std::vector<ClipDB::HashRow> ClipDB::missingHashes() {
    std::lock_guard guard(mutex_);
    std::vector<HashRow> out;
    for (const auto& row : db_->query("SELECT id, text FROM entries WHERE thash IS NULL AND kind != 'image'"))
        if (auto id = integerOf(row[0])) out.push_back({*id, textOf(row[1]).value_or("")});
    return out;
}

void ClipDB::fillHashes(const std::vector<HashRow>& batch) {
    std::lock_guard guard(mutex_);
    // A failed BEGIN leaves the updates to commit one by one; they still happen.
    zent::store::Transaction tx(*db_);
    for (const HashRow& row : batch) db_->execute("UPDATE entries SET thash=?2 WHERE id=?1", {row.id, thash(row.text)});
    if (tx.active()) tx.commit();
}

std::int64_t ClipDB::lastRowID() {
    std::lock_guard guard(mutex_);
    return db_->count("SELECT COALESCE(MAX(id), 0) FROM entries");
}

std::vector<ClipDB::ThumbRow> ClipDB::missingThumbs(std::int64_t lastID) {
    std::lock_guard guard(mutex_);
    std::vector<ThumbRow> out;
    // Along the (kind, thash) index, to the image rows alone: the planner's figures cannot tell
    // that images are few, and its walk over every row (15 ms at 50,000) would hold the lock
    // against the first searches after start.
    for (const auto& row : db_->query("SELECT id, path, ts FROM entries INDEXED BY idx_dedup "
                                      "WHERE kind='image' AND thumb IS NULL AND path IS NOT NULL AND id <= ?1",
                                      {lastID})) {
        auto id = integerOf(row[0]);
        auto path = textOf(row[1]);
        if (id && path) out.push_back({*id, *path, integerOf(row[2]).value_or(0)});
    }
    return out;
}

}  // namespace clipboard
