// Ingest of one pasteboard change: a text or file list already in the history takes the new
// time and source; anything else becomes a new entry.
#include "clipboard/Core/ClipDB.h"

#include "clipboard/Core/ClipText.h"

using zent::store::SQLValue;
using zent::store::sqlText;

namespace clipboard {
namespace {

// Every value is read as a string; any other JSON kind counts as absent.
std::optional<std::string> stringParam(const zent::JSONValue& report, std::string_view key) {
    const zent::JSONValue* value = report.get(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

constexpr int pruneEvery = 16;

}  // namespace

std::optional<ClipDB::NewImage> ClipDB::ingest(const zent::JSONValue& report) {
    std::optional<std::string> kind = stringParam(report, "kind");
    if (kind != "text" && kind != "image" && kind != "files") return std::nullopt;
    std::optional<std::string> text = stringParam(report, "text");
    std::optional<std::string> source = stringParam(report, "source");
    std::optional<std::string> sourceBundle = stringParam(report, "sourceBundle");
    std::optional<std::string> iconPath = stringParam(report, "iconPath");

    std::lock_guard guard(mutex_);
    std::int64_t ts = clock_.nowMs();
    std::optional<std::filesystem::path> path;
    if (*kind == "image") {
        std::optional<std::string> imagePath = stringParam(report, "imagePath");
        // Only the shell's own spool files are taken (and so moved away); any other path would
        // let a report carry off a file of the user's.
        if (!imagePath || !liesDirectlyIn(*imagePath, spoolDir_)) {
            if (imagePath && log_) log_("图片不在暂存目录,未收入");
            return std::nullopt;
        }
        path = images_.takeIn(*imagePath, ts);
        if (!path) return std::nullopt;
    } else {
        // A NULL text matches no row, so text-less reports always make a new entry.
        auto rows = db_->query("SELECT id FROM entries WHERE kind=?1 AND thash=?2 AND text=?3 LIMIT 1",
                              {*kind, thash(text.value_or("")), sqlText(text)});
        if (!rows.empty()) {
            db_->execute("UPDATE entries SET ts=?2, source=?3, source_bundle=?4, icon_path=?5 WHERE id=?1",
                        {rows[0][0], ts, sqlText(source), sqlText(sourceBundle), sqlText(iconPath)});
            refreshMirrored(zent::store::integerOf(rows[0][0]).value_or(0));
            countIngest();
            return std::nullopt;
        }
    }

    std::optional<std::string> pathText = path ? std::optional<std::string>(path->string()) : std::nullopt;
    std::string preview = previewOf(*kind, text, pathText);
    std::string search = buildSearch(text, preview);
    bool inserted = db_->execute(
        "INSERT INTO entries(kind, text, path, thumb, preview, search, source, source_bundle, icon_path, thash, pinned, ts) "
        "VALUES(?1, ?2, ?3, NULL, ?4, ?5, ?6, ?7, ?8, ?9, 0, ?10)",
        {*kind, sqlText(text), sqlText(pathText), preview, search, sqlText(source), sqlText(sourceBundle),
         sqlText(iconPath), thash(text.value_or("")), ts});
    std::int64_t id = db_->lastInsertRowId();
    if (inserted) refreshMirrored(id);
    countIngest();
    if (!path) return std::nullopt;
    if (!inserted) {
        // No row will ever own the moved image; keeping it would only leak the user's data.
        images_.removeOwned(*path);
        return std::nullopt;
    }
    return NewImage{id, *path, ts};
}

void ClipDB::countIngest() {
    if (++ingestSeq_ % pruneEvery == 0) pruneLocked();
}

}  // namespace clipboard
