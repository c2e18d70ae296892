#include "clipboard/Core/ClipDB.h"

#include "clipboard/Core/ClipSettings.h"
#include "clipboard/Core/ClipText.h"
#include "clipboard/Core/StoreCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;
using zent::store::SQLValue;

namespace clipboard {
namespace {

// The history holds whatever the user copied, passwords included: only the user may look.
fs::path privateFolder(fs::path dir) {
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    ::chmod(dir.c_str(), ImageFolder::folderMode);
    return dir;
}

zent::store::OpenOptions privateDatabase() {
    zent::store::OpenOptions options;
    options.busyTimeoutMs = 3000;
    options.fileMode = ImageFolder::fileMode;
    // A search that matches nothing reads the whole list order index; larger pages hold more
    // of it per page and take a third off that walk.
    options.pageSize = 16384;
    return options;
}

constexpr const char* createSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "kind TEXT NOT NULL, "
    "text TEXT, "
    "path TEXT, "
    "preview TEXT NOT NULL, "
    "search TEXT, "
    "source TEXT, "
    "source_bundle TEXT, "
    "icon_path TEXT, "
    "thumb TEXT, "
    "ocr_text TEXT, "
    "pinned INTEGER NOT NULL DEFAULT 0, "
    "ts INTEGER NOT NULL);";

// Columns later versions added, in the order they came.
struct AddedColumn {
    const char* name;
    const char* definition;
};
constexpr AddedColumn addedColumns[] = {
    {"search", "search TEXT"},       {"source", "source TEXT"}, {"source_bundle", "source_bundle TEXT"},
    {"icon_path", "icon_path TEXT"}, {"thumb", "thumb TEXT"},   {"ocr_text", "ocr_text TEXT"},
    {"thash", "thash INTEGER"},
};

}  // namespace

fs::path ClipDB::dataRootOf(const fs::path& dataDir) {
    fs::path dir = dataDir.lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();  // a trailing separator
    return dir.parent_path().parent_path();
}

ClipDB::ClipDB(fs::path dataDir, zent::JSONValue settings, const zent::Clock& clock, Log log, Options options)
    : dataDir_(privateFolder(std::move(dataDir))),
      spoolDir_(dataRootOf(dataDir_) / "spool"),
      images_(dataDir_ / "images"),
      clock_(clock),
      log_(std::move(log)),
      settings_(std::move(settings)),
      loop_(options.loop ? *options.loop : zent::EventLoop::shared()),
      quietBeforeSnapshot_(options.quietBeforeSnapshot) {
    openDatabase();
    if (openSchema()) return;
    // Carrying on with a damaged file would show an empty history and drop every new copy.
    database_.reset();
    db_ = nullptr;
    moveBrokenAside();
    openDatabase();
    health_ = openSchema() ? Health::replaced : Health::failed;
}

void ClipDB::openDatabase() {
    database_.emplace(dataDir_ / databaseName, log_, privateDatabase());
    db_ = &*database_;
}

void ClipDB::moveBrokenAside() {
    fs::path file = dataDir_ / databaseName;
    brokenCopy_ = file;
    brokenCopy_ += ".broken-" + std::to_string(clock_.nowMs());
    std::error_code error;
    fs::rename(file, brokenCopy_, error);
    if (error && fs::exists(fs::symlink_status(file, error))) {
        if (log_) log_("历史库无法移开:" + file.string());
        return;
    }
    // The log and shared-memory files belong to the damaged database; a fresh one must not
    // replay them. They go aside with it; the search mirror's snapshot is of it and goes.
    removeSnapshotFiles();
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        fs::path from = file;
        from += side;
        fs::path to = brokenCopy_;
        to += side;
        if (fs::exists(fs::symlink_status(from, error))) fs::rename(from, to, error);
    }
    if (log_) log_("历史库已损坏,已移到 " + brokenCopy_.string() + ",新建空库");
}

std::optional<std::string> ClipDB::healthNotice() const {
    if (health_ != Health::replaced) return std::nullopt;
    return "剪贴板历史已损坏,已另存为 " + brokenCopy_.filename().string() + ",从空的历史重新开始";
}

bool ClipDB::readsSound(zent::store::Database& db) {
    auto check = db.query("PRAGMA quick_check");
    return check.size() == 1 && zent::store::textOf(check[0][0]) == "ok";
}

zent::store::OpenOptions ClipDB::sideConnection() {
    // Neither the file's mode nor its journal (both are the store's, done at its open): setting
    // the mode opens and closes the file, and closing any descriptor of a file drops every lock
    // this process holds on it, the store connection's included, under other processes'
    // writers and checkpoints.
    zent::store::OpenOptions options;
    options.fileMode = std::nullopt;
    options.writeAheadLog = false;
    options.serialized = false;  // each is used by the one thread that opened it
    return options;
}

bool ClipDB::openSchema() {
    if (!db_->isOpen()) return false;
    // A file that is not a database, or is damaged, fails here rather than answering every
    // later read with nothing. A file checked before opens at once (see StoreCheck); one
    // overwritten with something else in its place still fails at the schema below.
    StoreCheck check(dataDir_ / databaseName);
    checkedAtOpen_ = !check.known();
    if (checkedAtOpen_ && !readsSound(*db_)) return false;
    if (!openTables()) return false;
    createChangeCounter();
    if (checkedAtOpen_) check.passed(clock_.nowMs());
    return true;
}

bool ClipDB::openTables() {
    // Searches read the mirror, and SQLite only the page of rows they found: half SQLite's
    // default page cache (2 MB, held as long as the process lives, a quarter of the mirror's
    // size at 50,000 entries) still holds a page of long texts with their overflow pages.
    db_->execute("PRAGMA cache_size=-1024");
    if (!db_->executeScript(createSchema)) return false;
    // Only the columns that are really missing are added, so that a current database opens
    // without a string of expected "duplicate column" failures in the log.
    std::vector<std::string> present = db_->columns("entries");
    if (!present.empty()) {
        for (const AddedColumn& column : addedColumns)
            if (std::find(present.begin(), present.end(), column.name) == present.end())
                db_->execute(std::string("ALTER TABLE entries ADD COLUMN ") + column.definition);
    }
    // The list order index also carries the columns the list query tests on every row it
    // passes (kind and search), so that walk never touches the table rows, whose long texts
    // spill onto overflow pages: at 50,000 entries a search that finds nothing takes half the
    // time. Older databases have the narrow form; it is rebuilt once.
    auto indexed = db_->query("SELECT name FROM pragma_index_info('idx_ts')");
    if (!indexed.empty() && indexed.size() < 4) db_->execute("DROP INDEX idx_ts");
    db_->execute("CREATE INDEX IF NOT EXISTS idx_ts ON entries(pinned DESC, ts DESC, kind, search)");
    return db_->execute("CREATE INDEX IF NOT EXISTS idx_dedup ON entries(kind, thash)");
}

ClipDB::CheckOutcome ClipDB::checkIfDue() {
    StoreCheck check(dataDir_ / databaseName);
    if (health_ == Health::failed || !check.due(clock_.nowMs())) return CheckOutcome::notDue;
    // A connection of its own: the store's lock is not held for the whole read.
    std::vector<std::string> failures;
    bool sound;
    {
        zent::store::Database reader(dataDir_ / databaseName, [&failures](std::string_view line) { failures.emplace_back(line); },
                                     sideConnection());
        sound = reader.isOpen() && readsSound(reader);
    }
    if (sound) {
        check.passed(clock_.nowMs());
        return CheckOutcome::sound;
    }
    check.failed();
    if (log_) {
        for (const std::string& line : failures) log_(line);
        log_("历史库校验未通过,下次启动时检查并另存:" + (dataDir_ / databaseName).string());
    }
    return CheckOutcome::damaged;
}

void ClipDB::replaceSettings(zent::JSONValue settings) {
    std::lock_guard guard(mutex_);
    settings_ = std::move(settings);
}

bool ClipDB::ignoresSourceOf(const zent::JSONValue& report) {
    const zent::JSONValue* source = report.get("source");
    const std::string* name = source ? source->stringValue() : nullptr;
    std::lock_guard guard(mutex_);
    return sourceIgnored(settings_, name ? std::optional<std::string>(*name) : std::nullopt);
}

bool ClipDB::ocrEnabled() {
    std::lock_guard guard(mutex_);
    return ocrEnabledIn(settings_);
}

void ClipDB::setThumb(std::int64_t id, const fs::path& thumb) {
    std::lock_guard guard(mutex_);
    // A row keeps the first thumbnail it gets: start-up backfill and a new image's own drawing
    // may both make one, and the loser's file would otherwise be left without an owner.
    bool stored = db_->execute("UPDATE entries SET thumb=?2 WHERE id=?1 AND thumb IS NULL", {id, thumb.string()}) &&
                  db_->changes() > 0;
    if (!stored) images_.removeOwned(thumb);
    images_.finished(thumb);
}

void ClipDB::setOCR(std::int64_t id, const std::string& text) {
    FlatText flat = flattenRecognised(text);
    std::lock_guard guard(mutex_);
    db_->execute("UPDATE entries SET ocr_text=?2, preview=?3, search=?4 WHERE id=?1",
                {id, text, flat.preview, flat.search});
    noteChange();
    refreshMirrored(id);
}

void ClipDB::deleteWhere(std::string_view condition, const std::vector<SQLValue>& values) {
    std::string where(condition);
    zent::store::Transaction tx(*db_);
    auto files = db_->query("SELECT path, thumb, id FROM entries WHERE " + where, values);
    bool deleted = db_->execute("DELETE FROM entries WHERE " + where, values);
    const bool removedRows = !deleted || db_->changes() > 0;  // a failed delete may have taken some
    if (tx.active()) deleted = tx.commit() && deleted;
    if (removedRows) noteChange();
    if (!deleted) {
        dropMirror();  // what is left is unknown; read it afresh at the next search
        return;
    }
    for (const auto& row : files) forgetMirrored(zent::store::integerOf(row[2]).value_or(0));
    // Files go only once their rows are gone, so that no row is left pointing at nothing.
    // Rows adopted from older versions may name files anywhere; only images/ is ours.
    for (const auto& row : files)
        for (std::size_t column : {0, 1})
            if (auto file = zent::store::textOf(row[column])) images_.removeOwned(*file);
}

}  // namespace clipboard
