// One-time import of the history an older installation kept two folders above the data
// directory, with its image files and its application icons.
#include "clipboard/Core/ClipDB.h"

#include "ZentModuleRuntime/AtomicWrite.h"

#include <system_error>

namespace fs = std::filesystem;
using zent::store::integerOf;
using zent::store::textOf;

namespace clipboard {
namespace {

fs::path legacyFolderOf(const fs::path& dataDir) {
    fs::path dir = dataDir.lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();  // a trailing separator
    return dir.parent_path().parent_path();
}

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
    fs::path marker = dataDir_ / markerName;
    std::error_code error;
    if (fs::exists(marker, error)) return;
    fs::path legacyDir = legacyFolderOf(dataDir_);
    fs::path legacyDB = legacyDir / databaseName;
    if (!fs::exists(legacyDB, error)) {
        writeMarker(marker, "no-legacy");
        return;
    }
    // The path is a bound value: a folder name with quotes cannot change the statement.
    if (!db_.execute("ATTACH DATABASE ?1 AS legacy", {legacyDB.string()})) return;

    db_.execute(
        "INSERT INTO entries(kind, text, path, preview, search, source, source_bundle, ocr_text, pinned, ts) "
        "SELECT kind, text, path, preview, search, source, source_bundle, ocr_text, pinned, ts FROM legacy.entries "
        "WHERE ts NOT IN (SELECT ts FROM main.entries)");
    std::int64_t adopted = db_.changes();

    for (const auto& row : db_.query("SELECT id, path FROM entries WHERE kind='image' AND path LIKE '%clip_images%'")) {
        auto id = integerOf(row[0]);
        auto path = textOf(row[1]);
        if (!id || !path) continue;
        std::string name = fs::path(*path).filename().string();
        if (name.empty()) continue;
        fs::path destination = images_.dir() / name;
        if (!fs::exists(destination, error) && !images_.copyIn(*path, name)) continue;
        db_.execute("UPDATE entries SET path=?2 WHERE id=?1", {*id, destination.string()});
    }

    for (const auto& row : db_.query("SELECT DISTINCT source_bundle FROM entries WHERE icon_path IS NULL AND source_bundle IS NOT NULL")) {
        auto bundle = textOf(row[0]);
        if (!bundle) continue;
        // Icons are referenced where they lie, never copied or removed.
        fs::path icon = legacyDir / "app_icons" / (*bundle + ".png");
        if (fs::exists(icon, error))
            db_.execute("UPDATE entries SET icon_path=?2 WHERE source_bundle=?1 AND icon_path IS NULL", {*bundle, icon.string()});
    }

    db_.execute("DETACH DATABASE legacy");
    writeMarker(marker, "imported:" + std::to_string(adopted));
    if (log_) log_("旧库收编完成:" + std::to_string(adopted) + " 条");
}

}  // namespace clipboard
