// Keeping the search mirror in step with the database: read on a thread of its own at start
// and after another writer changed the file, and brought up to date row by row after each
// change this store makes.
#include "clipboard/Core/ClipDB.h"

#include <malloc.h>
#include <pthread.h>

#include <atomic>

using zent::store::integerOf;
using zent::store::textOf;

namespace clipboard {
namespace {

constexpr const char* mirrorColumns = "SELECT id, pinned, ts, kind, search FROM entries";
// Rows per read: bounds what the reading holds besides the mirror itself.
constexpr std::int64_t loadBatch = 2000;

SearchMirror::Row mirrorRowOf(const zent::store::SQLRow& row) {
    return {integerOf(row[0]).value_or(0), integerOf(row[1]).value_or(0) != 0, integerOf(row[2]).value_or(0),
            textOf(row[3]).value_or(""), textOf(row[4])};
}

}  // namespace

ClipDB::~ClipDB() {
    closing_ = true;
    if (mirrorLoader_.joinable()) mirrorLoader_.join();
}

void ClipDB::loadMirrorInBackground() {
    std::lock_guard guard(mutex_);
    if (!mirror_.built()) startMirrorLoad();
}

bool ClipDB::mirrorReady() {
    std::lock_guard guard(mutex_);
    return mirror_.built() && !mirrorLoading_;
}

void ClipDB::onMirrorLoadStep(std::function<void()> step) {
    std::lock_guard guard(mutex_);
    mirrorLoadStep_ = std::move(step);
}

bool ClipDB::ensureMirror() {
    if (mirror_.built() && db_->count("PRAGMA data_version") == mirroredVersion_) return true;
    if (mirror_.built()) dropMirror();  // another connection changed the file
    startMirrorLoad();
    return false;
}

void ClipDB::startMirrorLoad() {
    if (mirrorLoading_ || !db_->isOpen()) return;
    // A finished loader has let go of the lock and only returns.
    if (mirrorLoader_.joinable()) mirrorLoader_.join();
    mirrorLoading_ = true;
    changedWhileLoading_.clear();
    // Taken before the loader's read begins: a change by another writer in between makes the
    // mirror look stale at once and be read again, never current while it misses that change.
    std::int64_t version = db_->count("PRAGMA data_version");
    mirrorLoader_ = std::thread([this, generation = mirrorGeneration_, version] { loadMirror(generation, version); });
}

void ClipDB::loadMirror(std::int64_t generation, std::int64_t version) {
    ::pthread_setname_np(::pthread_self(), "clip-mirror");
    std::function<void()> step;
    {
        std::lock_guard guard(mutex_);
        step = mirrorLoadStep_;
    }
    SearchMirror loaded;
    // The connection logs its failures rather than throwing them: any failure means rows may
    // be missing, and such a mirror is thrown away (the next search starts another read).
    std::atomic<bool> failed = false;
    {
        zent::store::OpenOptions options;
        options.fileMode = ImageFolder::fileMode;
        zent::store::Database reader(db_->file(), [this, &failed](std::string_view line) {
            failed = true;
            std::lock_guard guard(mutex_);  // the store's other lines come under it too
            if (log_) log_(line);
        }, options);
        // One read transaction: every batch sees the same state of the file.
        zent::store::Transaction snapshot(reader);
        // In the list order index's order: it holds every column read here, so the walk never
        // touches the table rows and their long texts.
        std::string batch = std::string(mirrorColumns) + " ORDER BY pinned DESC, ts DESC, kind, search LIMIT ?1 OFFSET ?2";
        for (std::int64_t offset = 0; !closing_ && !failed; offset += loadBatch) {
            auto rows = reader.query(batch, {loadBatch, offset});
            for (const auto& row : rows) loaded.add(mirrorRowOf(row));
            if (step) step();
            if (static_cast<std::int64_t>(rows.size()) < loadBatch) break;
        }
        loaded.seal();
    }
    auto install = [&] {
        std::lock_guard guard(mutex_);
        mirrorLoading_ = false;
        if (closing_ || failed || generation != mirrorGeneration_) return false;
        mirror_ = std::move(loaded);
        mirroredVersion_ = version;
        // Entries this store changed while the read went on may have been read before or after
        // their change: re-read each now.
        std::vector<std::int64_t> changed = std::move(changedWhileLoading_);
        changedWhileLoading_.clear();
        for (std::int64_t id : changed) refreshMirrored(id);
        return true;
    };
    if (!install()) return;
    // The batches were freed in this thread's own allocator arena, which keeps them otherwise.
    ::malloc_trim(0);
}

void ClipDB::dropMirror() {
    mirror_.invalidate();
    ++mirrorGeneration_;  // a read under way is of the old state
}

void ClipDB::refreshMirrored(std::int64_t id) {
    if (!mirror_.built()) {
        if (mirrorLoading_) changedWhileLoading_.push_back(id);
        return;
    }
    auto rows = db_->query(std::string(mirrorColumns) + " WHERE id=?1", {id});
    if (rows.empty()) return mirror_.erase(id);
    mirror_.put(mirrorRowOf(rows[0]));
}

void ClipDB::forgetMirrored(std::int64_t id) {
    if (mirror_.built()) return mirror_.erase(id);
    if (mirrorLoading_) changedWhileLoading_.push_back(id);
}

}  // namespace clipboard
