// The search mirror's snapshot beside the database: read at start in place of every row when
// it shows the history as it is, removed at the first change after it, and written again once
// the history has been quiet for a while (or right after the mirror was read from the rows).
// Its writes run on the process's event loop, so that no thread of its own waits at idle.
#include "clipboard/Core/ClipDB.h"

#include "ZentProto/MemoryRelease.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace fs = std::filesystem;
using zent::store::integerOf;

namespace clipboard {
namespace {

// Every writer of the file moves the count, this store, another connection, an older build or
// the sqlite3 tool alike: the triggers live in the file. Only changes of the columns the
// mirror holds count; thumbnails and fingerprints do not.
constexpr const char* changeCounter =
    "CREATE TABLE IF NOT EXISTS entries_changes(stamp INTEGER NOT NULL, n INTEGER NOT NULL);"
    "CREATE TRIGGER IF NOT EXISTS entries_changes_insert AFTER INSERT ON entries "
    "BEGIN UPDATE entries_changes SET n = n + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS entries_changes_update AFTER UPDATE OF id, kind, search, pinned, ts ON entries "
    "BEGIN UPDATE entries_changes SET n = n + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS entries_changes_delete AFTER DELETE ON entries "
    "BEGIN UPDATE entries_changes SET n = n + 1; END;";

}  // namespace

void ClipDB::createChangeCounter() {
    // A write killed half-way leaves its temporary, with whatever texts it held.
    ::unlink(snapshotTemporary().c_str());
    if (!db_->executeScript(changeCounter)) return;
    if (db_->count("SELECT COUNT(*) FROM entries_changes") == 1) return;
    // New, or its row removed by hand: a fresh random stamp, so that no snapshot of an earlier
    // count matches it, whatever the count comes to.
    zent::store::Transaction tx(*db_);
    db_->execute("DELETE FROM entries_changes");
    db_->execute("INSERT INTO entries_changes(stamp, n) VALUES(random(), 0)");
    if (tx.active()) tx.commit();
    removeSnapshotFiles();
}

std::optional<DatabaseGeneration> ClipDB::generationOf(zent::store::Database& db) {
    auto rows = db.query("SELECT stamp, n FROM entries_changes");
    if (rows.size() != 1) return std::nullopt;
    std::optional<std::int64_t> stamp = integerOf(rows[0][0]), changes = integerOf(rows[0][1]);
    if (!stamp || !changes) return std::nullopt;
    return DatabaseGeneration{*stamp, *changes};
}

fs::path ClipDB::snapshotTemporary() const {
    return dataDir_ / ("." + std::string(MirrorSnapshot::fileName) + ".tmp");
}

void ClipDB::noteChange() {
    ++changeSerial_;
    lastChange_ = std::chrono::steady_clock::now();
    quietPending_ = true;
    // A deleted entry may have been a password: its text leaves the folder with the change.
    if (snapshotOnDisk_ || snapshotWriting_) removeSnapshotFiles();
    scheduleSnapshot(quietBeforeSnapshot_);
}

void ClipDB::removeSnapshotFiles() {
    ::unlink(snapshotFile().c_str());
    // A write under way goes on into a file no longer in the folder, and is thrown away.
    ::unlink(snapshotTemporary().c_str());
    snapshotOnDisk_ = false;
}

void ClipDB::wantSnapshot() {
    snapshotWanted_ = true;
    if (snapshotPass_ != 0)
        loop_.runSoon(snapshotPass_);
    else
        scheduleSnapshot(std::chrono::milliseconds(0));
}

void ClipDB::scheduleSnapshot(std::chrono::milliseconds after) {
    // A pass already scheduled works out its own next turn from the state it finds.
    if (closing_ || exiting_ || snapshotPass_ != 0 || health_ == Health::failed) return;
    snapshotPass_ = loop_.every([this] { return snapshotPass(); }, after);
}

std::chrono::milliseconds ClipDB::snapshotPass() {
    std::unique_lock lock(mutex_);
    bool wrote = false;
    while (!closing_) {
        if (!quietPending_ && !snapshotWanted_) break;
        const auto now = std::chrono::steady_clock::now();
        if (quietPending_ && now - lastChange_ < quietBeforeSnapshot_)
            return std::chrono::ceil<std::chrono::milliseconds>(lastChange_ + quietBeforeSnapshot_ - now);
        // Searches come in bursts (the history opened, a word typed): the write, which holds
        // the lock for a millisecond or two and keeps the kernel busy for several, waits
        // until one is over.
        if (now - lastSearch_ < searchesOverAfter)
            return std::chrono::ceil<std::chrono::milliseconds>(lastSearch_ + searchesOverAfter - now);
        quietPending_ = snapshotWanted_ = false;
        writeSnapshot(lock);
        wrote = true;
    }
    // Nothing left to do: the pass ends, and the next change schedules another. Removing it
    // from its own call returns at once.
    loop_.remove(snapshotPass_);
    snapshotPass_ = 0;
    lock.unlock();
    // What the write brought in (pages of code, of the file) goes back: no request follows it.
    if (wrote) zent::giveBackAfterBackgroundWork();
    return std::chrono::milliseconds(0);
}

void ClipDB::writeSnapshotBeforeExit() {
    zent::EventLoop::Id pass;
    {
        std::lock_guard guard(mutex_);
        exiting_ = true;
        pass = snapshotPass_;
    }
    // A pass under way ends first, its write included; none runs after.
    loop_.remove(pass);
    std::unique_lock lock(mutex_);
    snapshotPass_ = 0;
    // Neither a change nor a read from the rows since the last write: the file shows the
    // history (or a later change removed it, and wrote one of its own after a quiet spell).
    if (!quietPending_ && !snapshotWanted_) return;
    quietPending_ = snapshotWanted_ = false;
    writeSnapshot(lock);
}

std::optional<DatabaseGeneration> ClipDB::snapshotState() {
    if (closing_ || snapshotOnDisk_ || !mirror_.built() || mirrorLoading_) return std::nullopt;
    // The count first, then data_version: unchanged since the mirror was read, no other
    // connection committed before the count was taken, so the count is of the mirror's state
    // (this store's own changes are in the mirror as they are made).
    std::optional<DatabaseGeneration> generation = generationOf(*db_);
    if (!generation || db_->count("PRAGMA data_version") != mirroredVersion_) return std::nullopt;
    return generation;
}

void ClipDB::writeSnapshot(std::unique_lock<std::mutex>& lock) {
    if (!snapshotState()) return;
    // The pages for the copy are provided with the lock released: at 50,000 entries the kernel
    // takes several milliseconds over them, the copy itself one.
    const std::size_t bytes = MirrorSnapshot::bytesToCopy(mirror_);
    lock.unlock();
    TextArena buffer;
    buffer.useLargePages(true);  // the whole mirror at once, gone once written
    std::optional<MirrorSnapshot> copy;
    try {
        buffer.reserveResident(bytes + bytes / 16);  // room for the copies made meanwhile
        lock.lock();
        std::optional<DatabaseGeneration> generation = snapshotState();
        if (!generation) return;
        copy = MirrorSnapshot::copyOf(mirror_, *generation, std::move(buffer));
    } catch (const std::bad_alloc&) {
        if (!lock.owns_lock()) lock.lock();
        if (log_) log_("搜索快照写入失败:内存不足");
        return;
    }
    const std::int64_t serial = changeSerial_;
    const std::int64_t mirrorGeneration = mirrorGeneration_;
    // Created under the lock: a change from here on removes it from the folder (see noteChange).
    const fs::path temporary = snapshotTemporary();
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ImageFolder::fileMode);
    std::string failure = fd < 0 ? std::string("open: ") + std::strerror(errno) : std::string();
    snapshotWriting_ = fd >= 0;
    lock.unlock();

    if (fd >= 0) {
        try {
            copy->writeTo(fd);
        } catch (const std::system_error& error) {
            failure = error.what();
        }
        // No flush to the disk: a file torn by a crash fails its checksum and is read from the rows.
        if (::close(fd) != 0 && failure.empty()) failure = std::string("close: ") + std::strerror(errno);
    }
    copy.reset();  // its mapping goes back to the system at once

    lock.lock();
    snapshotWriting_ = false;
    bool current = failure.empty() && !closing_ && serial == changeSerial_ && mirrorGeneration == mirrorGeneration_ &&
                   mirror_.built() && !mirrorLoading_;  // the mirror copied is still the history
    if (current && ::rename(temporary.c_str(), snapshotFile().c_str()) == 0) {
        snapshotOnDisk_ = true;
        return;
    }
    ::unlink(temporary.c_str());
    if (!failure.empty() && log_) log_("搜索快照写入失败:" + failure);
}

std::optional<SearchMirror> ClipDB::readSnapshot(zent::store::Database& reader, std::string& refusal) {
    const fs::path file = snapshotFile();
    std::optional<DatabaseGeneration> generation = generationOf(reader);
    try {
        if (!generation) throw MirrorSnapshot::Refused("历史库没有变更计数", true);
        return MirrorSnapshot::read(file, *generation);
    } catch (const MirrorSnapshot::Refused& refused) {
        // Useless from now on, and it may hold texts deleted since.
        ::unlink(file.c_str());
        if (!refused.stale()) refusal = refused.what();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // the rows are read instead, a slice at a time
    }
}

}  // namespace clipboard
