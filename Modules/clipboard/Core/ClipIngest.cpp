// Ingest of one pasteboard change: a text, file list or image already in the history takes the
// new time and source; anything else becomes a new entry.
#include "clipboard/Core/ClipDB.h"

#include "clipboard/Core/ClipText.h"

#include "ZentBase/RegularFile.h"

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

// The bytes of a file the shell spooled for us; none (and a log line) for anything else.
std::optional<std::string> spooledBytes(const std::string& path, const std::filesystem::path& spoolDir,
                                        std::size_t maxBytes, const ClipDB::Log& log) {
    // Only the shell's own spool files are read; any other path would let a report carry a
    // file of the user's into the history.
    if (!liesDirectlyIn(path, spoolDir)) {
        if (log) log("暂存文件不在暂存目录,未收入");
        return std::nullopt;
    }
    try {
        std::optional<std::string> bytes = zent::readRegularFile(path, maxBytes);
        if (!bytes && log) log("暂存文件无法读取,未收入");
        return bytes;
    } catch (const zent::RegularFileRefused& refused) {
        if (log) log(std::string("暂存文件未收入:") + refused.what());
        return std::nullopt;
    }
}

}  // namespace

std::optional<ClipDB::NewImage> ClipDB::ingest(const zent::JSONValue& report) {
    std::optional<std::string> kind = stringParam(report, "kind");
    if (kind != "text" && kind != "image" && kind != "files") return std::nullopt;
    std::optional<std::string> text = stringParam(report, "text");
    std::optional<std::string> source = stringParam(report, "source");
    std::optional<std::string> sourceBundle = stringParam(report, "sourceBundle");
    std::optional<std::string> iconPath = stringParam(report, "iconPath");
    std::optional<std::string> imagePath = stringParam(report, "imagePath");
    // A text too large for one message comes as a spool file.
    if (*kind == "text" && !text)
        if (std::optional<std::string> textPath = stringParam(report, "textPath")) {
            text = spooledBytes(*textPath, spoolDir_, maxSpooledTextBytes, log_);
            if (!text) return std::nullopt;
        }
    // An image is known again by its bytes, as a text is by its characters.
    std::optional<std::string> imageBytes;
    if (*kind == "image") {
        if (!imagePath) return std::nullopt;
        imageBytes = spooledBytes(*imagePath, spoolDir_, maxSpooledImageBytes, log_);
        if (!imageBytes) return std::nullopt;
    }
    std::int64_t fingerprint = thash(imageBytes ? *imageBytes : text.value_or(""));

    std::lock_guard guard(mutex_);
    std::int64_t ts = clock_.nowMs();
    std::optional<std::int64_t> known;
    if (*kind == "image") {
        for (const auto& row : db_->query("SELECT id, path FROM entries WHERE kind='image' AND thash=?1", {fingerprint})) {
            std::optional<std::string> stored = zent::store::textOf(row[1]);
            if (!stored || !images_.owns(*stored)) continue;
            std::optional<std::string> bytes;
            try {
                bytes = zent::readRegularFile(*stored, maxSpooledImageBytes);
            } catch (const zent::RegularFileRefused&) {
                continue;  // not a picture of ours any more: no match
            }
            if (bytes == imageBytes) {
                known = zent::store::integerOf(row[0]);
                break;
            }
        }
    } else {
        // A NULL text matches no row, so text-less reports always make a new entry.
        auto rows = db_->query("SELECT id FROM entries WHERE kind=?1 AND thash=?2 AND text=?3 LIMIT 1",
                              {*kind, fingerprint, sqlText(text)});
        if (!rows.empty()) known = zent::store::integerOf(rows[0][0]);
    }
    if (known) {
        // The shell removes its spool file of a known image once this report is answered.
        db_->execute("UPDATE entries SET ts=?2, source=?3, source_bundle=?4, icon_path=?5 WHERE id=?1",
                    {*known, ts, sqlText(source), sqlText(sourceBundle), sqlText(iconPath)});
        noteChange();
        refreshMirrored(*known);
        countIngest();
        return std::nullopt;
    }
    imageBytes.reset();  // compared; the file itself is moved in
    std::optional<std::filesystem::path> path;
    if (*kind == "image") {
        path = images_.takeIn(*imagePath, ts);
        if (!path) return std::nullopt;
    }

    std::optional<std::string> pathText = path ? std::optional<std::string>(path->string()) : std::nullopt;
    std::string preview = previewOf(*kind, text, pathText);
    std::string search = buildSearch(text, preview);
    bool inserted = db_->execute(
        "INSERT INTO entries(kind, text, path, thumb, preview, search, source, source_bundle, icon_path, thash, pinned, ts) "
        "VALUES(?1, ?2, ?3, NULL, ?4, ?5, ?6, ?7, ?8, ?9, 0, ?10)",
        {*kind, sqlText(text), sqlText(pathText), preview, search, sqlText(source), sqlText(sourceBundle),
         sqlText(iconPath), fingerprint, ts});
    std::int64_t id = db_->lastInsertRowId();
    if (inserted) {
        noteChange();
        refreshMirrored(id);
    }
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
