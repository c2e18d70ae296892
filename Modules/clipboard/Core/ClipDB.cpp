#include "clipboard/Core/ClipDB.h"

#include "clipboard/Core/ClipSettings.h"
#include "clipboard/Core/ClipText.h"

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

ClipDB::ClipDB(fs::path dataDir, zent::JSONValue settings, const zent::Clock& clock, Log log)
    : dataDir_(privateFolder(std::move(dataDir))),
      images_(dataDir_ / "images"),
      clock_(clock),
      log_(std::move(log)),
      db_(dataDir_ / databaseName, log_, privateDatabase()),
      settings_(std::move(settings)) {
    openSchema();
}

void ClipDB::openSchema() {
    db_.executeScript(createSchema);
    // Only the columns that are really missing are added, so that a current database opens
    // without a string of expected "duplicate column" failures in the log.
    std::vector<std::string> present = db_.columns("entries");
    if (!present.empty()) {
        for (const AddedColumn& column : addedColumns)
            if (std::find(present.begin(), present.end(), column.name) == present.end())
                db_.execute(std::string("ALTER TABLE entries ADD COLUMN ") + column.definition);
    }
    // The list order index also carries the columns the list query tests on every row it
    // passes (kind and search), so that walk never touches the table rows, whose long texts
    // spill onto overflow pages: at 50,000 entries a search that finds nothing takes half the
    // time. Older databases have the narrow form; it is rebuilt once.
    auto indexed = db_.query("SELECT name FROM pragma_index_info('idx_ts')");
    if (!indexed.empty() && indexed.size() < 4) db_.execute("DROP INDEX idx_ts");
    db_.execute("CREATE INDEX IF NOT EXISTS idx_ts ON entries(pinned DESC, ts DESC, kind, search)");
    db_.execute("CREATE INDEX IF NOT EXISTS idx_dedup ON entries(kind, thash)");
}

void ClipDB::replaceSettings(zent::JSONValue settings) {
    std::lock_guard guard(mutex_);
    settings_ = std::move(settings);
}

bool ClipDB::ocrEnabled() {
    std::lock_guard guard(mutex_);
    return ocrEnabledIn(settings_);
}

void ClipDB::setThumb(std::int64_t id, const fs::path& thumb) {
    std::lock_guard guard(mutex_);
    // A row keeps the first thumbnail it gets: start-up backfill and a new image's own drawing
    // may both make one, and the loser's file would otherwise be left without an owner.
    bool stored = db_.execute("UPDATE entries SET thumb=?2 WHERE id=?1 AND thumb IS NULL", {id, thumb.string()}) &&
                  db_.changes() > 0;
    if (!stored) images_.removeOwned(thumb);
}

void ClipDB::setOCR(std::int64_t id, const std::string& text) {
    FlatText flat = flattenRecognised(text);
    std::lock_guard guard(mutex_);
    db_.execute("UPDATE entries SET ocr_text=?2, preview=?3, search=?4 WHERE id=?1",
                {id, text, flat.preview, flat.search});
}

void ClipDB::deleteWhere(std::string_view condition, const std::vector<SQLValue>& values) {
    std::string where(condition);
    zent::store::Transaction tx(db_);
    auto files = db_.query("SELECT path, thumb FROM entries WHERE " + where, values);
    bool deleted = db_.execute("DELETE FROM entries WHERE " + where, values);
    if (tx.active()) deleted = tx.commit() && deleted;
    if (!deleted) return;
    // Files go only once their rows are gone, so that no row is left pointing at nothing.
    // Rows adopted from older versions may name files anywhere; only images/ is ours.
    for (const auto& row : files)
        for (const SQLValue& value : row)
            if (auto file = zent::store::textOf(value)) images_.removeOwned(*file);
}

}  // namespace clipboard
