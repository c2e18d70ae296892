// Keeping the search mirror in step with the database: read on a thread of its own at start
// and after another writer changed the file, and brought up to date row by row after each
// change this store makes.
#include "clipboard/Core/ClipDB.h"

#include <algorithm>
#include <malloc.h>
#include <pthread.h>

using zent::store::integerOf;
using zent::store::textOf;

namespace clipboard {
namespace {

constexpr const char* mirrorColumns = "SELECT id, pinned, ts, kind, search FROM entries";
// Rows read before they are added to the mirror at once: each slice makes the next newest
// entries searchable before the rest. The first is small, so that the first page is there
// soon; later ones are larger, so that the searches waiting meanwhile are woken less often,
// but no larger than a millisecond's read or so: a search of a rarer word right after a start
// waits for the slice holding the end of its page.
constexpr std::size_t firstLoadSlice = 250;
constexpr std::size_t largestLoadSlice = 1000;

// `plainKeys` turns false at a row whose pinned is not the integer 0 or 1 or whose ts is no
// integer: past such a row the mirror's order keys no longer say where SQLite would go on.
SearchMirror::RowView mirrorRowOf(const zent::store::RowView& row, bool& plainKeys) {
    SearchMirror::RowView view;
    view.id = row.integer(0).value_or(0);
    std::optional<std::int64_t> pinned = row.integer(1), ts = row.integer(2);
    plainKeys = plainKeys && pinned && (*pinned == 0 || *pinned == 1) && ts;
    view.pinned = pinned.value_or(0) != 0;
    view.ts = ts.value_or(0);
    if (auto kind = row.text(3)) view.kind = *kind;
    view.search = row.text(4);
    return view;
}

constexpr const char* mirrorOrder = " ORDER BY pinned DESC, ts DESC, kind, search, id";

}  // namespace

ClipDB::~ClipDB() {
    zent::EventLoop::Id pass;
    {
        std::lock_guard guard(mutex_);
        closing_ = true;
        pass = snapshotPass_;
    }
    loop_.remove(pass);  // waits for a write under way, which gives up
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

bool ClipDB::waitWhileMirrorLoadsOrSearchesGoOn(std::chrono::milliseconds atMost) {
    const auto deadline = std::chrono::steady_clock::now() + atMost;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const auto searchesOver = std::max(lastSearch_, openedAt_) + searchesOverAfter;
        if (!mirrorLoading_ && now >= searchesOver) return true;
        if (now >= deadline) return false;
        // The read's end wakes the wait; a search meanwhile only moves the time looked at next.
        mirrorProgress_.wait_until(lock, mirrorLoading_ ? deadline : std::min(deadline, searchesOver));
    }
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

void ClipDB::waitForMirrorProgressAtMost(std::chrono::milliseconds wait) {
    std::lock_guard guard(mutex_);
    mirrorStall_ = wait;
}

std::optional<std::vector<std::int64_t>> ClipDB::mirroredPage(std::unique_lock<std::mutex>& lock, std::string_view condition,
                                                             SearchMirror::Filter filter, std::string_view term, std::int64_t limit,
                                                             std::int64_t offset) {
    if (ensureMirror()) return mirror_.page(filter, term, limit, offset);
    // The newest rows without a filter SQLite reads straight off the list order index, as few
    // as the page asks for: no need to wait for the read to reach them.
    if (filter == SearchMirror::Filter::none && term.empty()) return std::nullopt;
    // Part of the history is read, newest first. While nothing changed since its read began,
    // it answers as the whole would: the search goes over each part once as it comes in, and
    // stops as soon as the page is full.
    std::optional<SearchMirror::PartialSearch> search;
    std::int64_t searchedLoad = -1;  // the read the search went over, restarted with a new one
    const std::int64_t firstLoad = mirrorLoadSerial_;
    bool late = false;
    while (!ensureMirror()) {
        if (!mirrorLoading_) return std::nullopt;  // no read could start
        // A read failed or was overtaken by another writer's change more than once: the list
        // statement answers rather than waiting on reads that may keep failing.
        if (mirrorLoadSerial_ > firstLoad + 1) return std::nullopt;
        bool current = changedWhileLoading_.empty() && db_->count("PRAGMA data_version") == mirrorLoadVersion_;
        if (current) {
            if (!search || searchedLoad != mirrorLoadSerial_) search.emplace(filter, term, limit, offset);
            searchedLoad = mirrorLoadSerial_;
            if (mirror_.searchAdded(*search)) return std::move(search->fill.ids());
        }
        if (late) {
            // The read stalls (its thread held up or starved): SQLite goes on from where it
            // stands, over the rows not read yet, or, when the part read cannot be used, answers
            // the whole search. While the read moves, waiting for it is the quicker way: SQLite
            // tests the same rows more slowly, under the store's lock, holding up the read.
            if (!current || !mirrorPlainKeys_ || !search) return std::nullopt;
            return restOfPage(*search, condition);
        }
        late = mirrorProgress_.wait_for(lock, mirrorStall_) == std::cv_status::timeout;
    }
    return mirror_.page(filter, term, limit, offset);
}

std::optional<std::vector<std::int64_t>> ClipDB::restOfPage(SearchMirror::PartialSearch& search, std::string_view condition) {
    std::optional<SearchMirror::Boundary> boundary = mirror_.boundary();
    if (!boundary) return std::nullopt;  // nothing read yet: the list statement answers it all
    // The same test as the list statement's, along the same index; rows of the boundary's
    // pinned and ts that were read already are left out.
    std::string match = "(?1 = '' OR search LIKE '%' || ?1 || '%')";
    match += condition;
    std::string read;
    for (std::int64_t id : boundary->ids) {
        if (!read.empty()) read += ',';
        read += std::to_string(id);
    }
    const std::string sameKeys = "SELECT id FROM entries WHERE pinned = ?3 AND ts <= ?4 AND id NOT IN (" + read + ") AND " + match +
                                 mirrorOrder + " LIMIT ?2";
    const std::string lowerPinned = "SELECT id FROM entries WHERE pinned < ?3 AND " + match + mirrorOrder + " LIMIT ?2";
    auto take = [&](const zent::store::RowView& row) { return search.fill.take(row.integer(0).value_or(0)); };
    std::int64_t pinned = boundary->pinned;
    db_->forEachRowView(sameKeys, {search.term, search.fill.wanted(), pinned, boundary->ts}, take);
    if (!search.fill.full()) db_->forEachRowView(lowerPinned, {search.term, search.fill.wanted(), pinned}, take);
    return std::move(search.fill.ids());
}

void ClipDB::startMirrorLoad() {
    if (mirrorLoading_ || !db_->isOpen()) return;
    // A finished loader has let go of the lock and only returns.
    if (mirrorLoader_.joinable()) mirrorLoader_.join();
    mirror_.invalidate();
    mirrorLoading_ = true;
    ++mirrorLoadSerial_;
    mirrorPlainKeys_ = true;
    changedWhileLoading_.clear();
    changesAtLoadStart_ = changeSerial_;
    // Taken before the loader's read begins: a change by another writer in between makes the
    // mirror look stale at once and be read again, never current while it misses that change.
    mirrorLoadVersion_ = db_->count("PRAGMA data_version");
    // The step hook goes along, so that the loader never waits for the store's lock to start.
    mirrorLoader_ = std::thread([this, generation = mirrorGeneration_, step = mirrorLoadStep_] { loadMirror(generation, step); });
}

void ClipDB::loadMirror(std::int64_t generation, const std::function<void()>& step) {
    ::pthread_setname_np(::pthread_self(), "clip-mirror");
    // The connection's failures are logged once the read is over: its log is called with the
    // store's lock held. Any failure means rows may be missing, and such a mirror is thrown
    // away (the next search starts another read).
    std::vector<std::string> failures;
    bool complete = false;
    {
        // A second connection, so that the read never holds up the store's own.
        zent::store::Database reader(db_->file(), [&failures](std::string_view line) { failures.emplace_back(line); },
                                     sideConnection());
        // One walk along an index needs only the pages on its path: a cache of SQLite's default
        // size (2 MiB), filled a page at a time, only cost the read its fresh memory.
        reader.execute("PRAGMA cache_size = -128");
        // One read transaction: the rows read when the snapshot does not match are of the very
        // state it was compared with.
        zent::store::Transaction readState(reader);
        std::string refusal;
        std::optional<SearchMirror> whole = readSnapshot(reader, refusal);
        bool read = true;
        if (whole) {
            readState.commit();
            if (step) step();
        } else {
            read = readMirrorRows(reader, readState, generation, step);
        }
        std::unique_lock lock(mutex_);
        complete = read && failures.empty() && reader.isOpen() && !closing_ && generation == mirrorGeneration_;
        // The file was removed unless it was used, and a change since the read began removed it too.
        snapshotOnDisk_ = whole && changeSerial_ == changesAtLoadStart_;
        if (complete) {
            if (whole)
                mirror_ = std::move(*whole);
            else
                mirror_.seal();
            mirroredVersion_ = mirrorLoadVersion_;
            // Entries this store changed while the read went on may have been read before or
            // after their change: re-read each now.
            std::vector<std::int64_t> changed = std::move(changedWhileLoading_);
            changedWhileLoading_.clear();
            for (std::int64_t id : changed) refreshMirrored(id);
            // Changes meanwhile wait for their quiet spell instead.
            if (!whole && changeSerial_ == changesAtLoadStart_) wantSnapshot();
        } else if (generation == mirrorGeneration_) {
            mirror_.invalidate();
        }
        mirrorLoading_ = false;
        mirrorProgress_.notify_all();
        if (log_) {
            for (const std::string& line : failures) log_(line);
            if (!refusal.empty()) log_("搜索快照已损坏,已删除:" + refusal);
        }
    }
    // The statement's rows, or the snapshot's items, were freed in this thread's own allocator
    // arena, which keeps them otherwise.
    if (complete) ::malloc_trim(0);
}

bool ClipDB::readMirrorRows(zent::store::Database& reader, zent::store::Transaction& readState, std::int64_t generation,
                            const std::function<void()>& step) {
    // One statement along the list order index: it holds every column read here, so the walk
    // never touches the table rows and their long texts, and the rows come in list order,
    // newest first, each slice searchable as soon as it is in. Each slice is read outside the
    // store's lock and then added under it in one go, so that searches meanwhile wait for a
    // copy, never for SQLite.
    SearchMirror slice;
    bool slicePlainKeys = true;
    std::size_t sliceRows = firstLoadSlice;
    bool current = true;
    auto publish = [&] {
        {
            std::lock_guard guard(mutex_);
            if (closing_ || generation != mirrorGeneration_) return current = false;
            mirror_.append(slice);
            mirrorPlainKeys_ = mirrorPlainKeys_ && slicePlainKeys;
        }
        mirrorProgress_.notify_all();
        slice.clear();
        sliceRows = std::min(2 * sliceRows, largestLoadSlice);
        if (step) step();
        return true;
    };
    bool stepped = reader.forEachRowView(std::string(mirrorColumns) + mirrorOrder, {}, [&](const zent::store::RowView& row) {
        slice.add(mirrorRowOf(row, slicePlainKeys));
        return slice.size() < sliceRows || publish();
    });
    readState.commit();  // the rows are in: no need to hold the file's state while the last slice goes in
    if (current && stepped) publish();
    return stepped && current;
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
    const auto& row = rows[0];
    mirror_.put({id, integerOf(row[1]).value_or(0) != 0, integerOf(row[2]).value_or(0), textOf(row[3]).value_or(""),
                 textOf(row[4])});
}

void ClipDB::forgetMirrored(std::int64_t id) {
    if (mirror_.built()) return mirror_.erase(id);
    if (mirrorLoading_) changedWhileLoading_.push_back(id);
}

}  // namespace clipboard
