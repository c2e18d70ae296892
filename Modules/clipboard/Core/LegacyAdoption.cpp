// One-time import of the history an older installation kept two folders above the data
// directory, with its image files and its application icons.
#include "clipboard/Core/ClipDB.h"

#include "ZentBase/AtomicWrite.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;
using zent::store::integerOf;
using zent::store::textOf;

namespace clipboard {
namespace {

void writeMarker(const fs::path& marker, const std::string& text) {
    try {
        zent::atomicWrite(text, marker);
    } catch (const std::exception&) {
        // Without the marker the import runs again at the next start and skips what it has.
    }
}

}  // namespace

void ClipDB::adoptLegacy() {
    std::lock_guard guard(mutex_);
    if (health_ == Health::failed) return;  // nowhere to put it; tried again at the next start
    fs::path marker = dataDir_ / markerName;
    std::error_code error;
    if (fs::exists(marker, error)) return;
    fs::path legacyDir = dataRootOf(dataDir_);
    fs::path legacyDB = legacyDir / databaseName;
    if (!fs::exists(legacyDB, error)) {
        writeMarker(marker, "no-legacy");
        return;
    }
    // The path is a bound value: a folder name with quotes cannot change the statement.
    if (!db_->execute("ATTACH DATABASE ?1 AS legacy", {legacyDB.string()})) return;

    std::optional<std::int64_t> adopted = adoptLegacyRows();
    bool imagesComplete = adopted && adoptLegacyImages();
    if (adopted) adoptLegacyIcons(legacyDir);
    db_->execute("DETACH DATABASE legacy");
    noteChange();
    dropMirror();  // rows came in behind its back
    // The marker goes down only once everything is in; an import cut short (the backend is
    // killed soon after being asked to stop) goes on at the next start. Rows already taken are
    // recognised by their time stamps, images by their names.
    if (!adopted || !imagesComplete) {
        if (log_) log_("旧库收编未完成,下次启动继续");
        return;
    }
    writeMarker(marker, "imported:" + std::to_string(*adopted));
    if (log_) log_("旧库收编完成:" + std::to_string(*adopted) + " 条");
}

std::optional<std::int64_t> ClipDB::adoptLegacyRows() {
    std::vector<std::string> present;
    for (const auto& row : db_->query("SELECT name FROM pragma_table_info('entries', 'legacy')"))
        if (auto name = textOf(row[0])) present.push_back(*name);
    auto has = [&](const std::string& name) { return std::find(present.begin(), present.end(), name) != present.end(); };
    // Without a kind and a time stamp the table is no history of ours: nothing to import.
    if (!has("kind") || !has("ts")) return 0;
    // Older layouts lack later columns; those rows come in with the defaults a new row has.
    std::string columns, values;
    for (const char* name : {"kind", "text", "path", "preview", "search", "source", "source_bundle", "ocr_text", "pinned", "ts"}) {
        std::string column(name);
        if (!columns.empty()) {
            columns += ", ";
            values += ", ";
        }
        columns += column;
        if (column == "preview")
            values += has(column) ? "COALESCE(preview, '')" : "''";
        else if (column == "pinned")
            values += has(column) ? "COALESCE(pinned, 0)" : "0";
        else
            values += has(column) ? column : "NULL";
    }
    bool inserted = db_->execute("INSERT INTO entries(" + columns + ") SELECT " + values +
                                 " FROM legacy.entries WHERE kind IS NOT NULL AND ts IS NOT NULL "
                                 "AND ts NOT IN (SELECT ts FROM main.entries)");
    if (!inserted) return std::nullopt;
    return db_->changes();
}

bool ClipDB::adoptLegacyImages() {
    bool complete = true;
    std::error_code error;
    for (const auto& row : db_->query("SELECT id, path FROM entries WHERE kind='image' AND path LIKE '%clip_images%'")) {
        auto id = integerOf(row[0]);
        auto path = textOf(row[1]);
        if (!id || !path) continue;
        std::string name = fs::path(*path).filename().string();
        if (name.empty()) continue;
        fs::path destination = images_.dir() / name;
        if (!fs::exists(destination, error) && !images_.copyIn(*path, name)) {
            // An image that is gone from the old place can never come; anything else may work
            // next time.
            if (fs::exists(*path, error)) complete = false;
            continue;
        }
        if (!db_->execute("UPDATE entries SET path=?2 WHERE id=?1", {*id, destination.string()})) complete = false;
    }
    return complete;
}

void ClipDB::adoptLegacyIcons(const fs::path& legacyDir) {
    std::error_code error;
    for (const auto& row : db_->query("SELECT DISTINCT source_bundle FROM entries WHERE icon_path IS NULL AND source_bundle IS NOT NULL")) {
        auto bundle = textOf(row[0]);
        if (!bundle) continue;
        // Icons are referenced where they lie, never copied or removed.
        fs::path icon = legacyDir / "app_icons" / (*bundle + ".png");
        if (fs::exists(icon, error))
            db_->execute("UPDATE entries SET icon_path=?2 WHERE source_bundle=?1 AND icon_path IS NULL", {*bundle, icon.string()});
    }
}

}  // namespace clipboard
