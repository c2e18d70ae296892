#pragma once
// The clipboard history store: clipboard.sqlite and the images/ folder in the module's data
// directory. Every public operation holds the store's one lock, so the connection is never used
// by two threads at once and an operation's statements never interleave with another's.
// Nothing here calls the shell.
#include "clipboard/Core/ImageFolder.h"
#include "clipboard/Core/MirrorSnapshot.h"
#include "clipboard/Core/SearchMirror.h"
#include "clipboard/Shared/ClipTypes.h"
#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/EventLoop.h"
#include "ZentProto/JSONValue.h"
#include "ZentStore/Database.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace clipboard {

class ClipDB {
public:
    using Log = std::function<void(std::string_view line)>;

    // A new image entry, handed on to thumbnail drawing and recognition.
    struct NewImage {
        std::int64_t id = 0;
        std::filesystem::path path;
        std::int64_t ts = 0;
    };
    // What clip.copy puts on the pasteboard.
    struct Content {
        std::string kind;
        std::optional<std::string> text;
        std::optional<std::string> path;
        std::optional<std::string> ocrText;  // image entries, once recognised
    };
    struct HashRow {
        std::int64_t id = 0;
        std::string text;
    };
    struct ThumbRow {
        std::int64_t id = 0;
        std::string path;
        std::int64_t ts = 0;
    };

    static constexpr const char* databaseName = "clipboard.sqlite";
    static constexpr const char* markerName = ".legacy_adopted";
    // The largest files taken from the shell's spool: a picture within the pixel cap stays
    // below the first; the shell keeps no larger text.
    static constexpr std::size_t maxSpooledImageBytes = std::size_t(256) << 20;
    static constexpr std::size_t maxSpooledTextBytes = std::size_t(64) << 20;
    static constexpr const char* unavailableMessage = "剪贴板历史无法打开,新的复制不会被记录";

    // How the database came up: as it was; replaced by a fresh one because it was damaged or
    // unreadable (the old file kept aside under `brokenCopy`); or not at all.
    enum class Health { sound, replaced, failed };

    struct Options {
        // The search mirror's snapshot is written once the history has not changed for this long.
        std::chrono::milliseconds quietBeforeSnapshot{60'000};
        // Where that wait and the write run; the process's shared loop when none.
        zent::EventLoop* loop = nullptr;
    };

    // Opens (creating when missing) the database and images/ and brings the schema up to date.
    // A database that cannot be opened or read is moved aside and a fresh one started.
    // `log` receives one line per SQLite failure and the store's own notes.
    ClipDB(std::filesystem::path dataDir, zent::JSONValue settings, const zent::Clock& clock, Log log, Options options);
    ClipDB(std::filesystem::path dataDir, zent::JSONValue settings, const zent::Clock& clock, Log log)
        : ClipDB(std::move(dataDir), std::move(settings), clock, std::move(log), Options{}) {}
    ~ClipDB();

    // The shell's data root, two levels above a module's data folder: the older installation's
    // history and the shell's spool folder lie there.
    static std::filesystem::path dataRootOf(const std::filesystem::path& dataDir);

    Health health() const { return health_; }
    // Whether the open read the file through to check it (a file this store had not checked).
    bool checkedAtOpen() const { return checkedAtOpen_; }
    enum class CheckOutcome { notDue, sound, damaged };
    // Reads the file through on a connection of its own when its weekly check is due; a damaged
    // file is logged and left to the next start, which checks it again and sets it aside.
    CheckOutcome checkIfDue();
    // What the user is told after a damaged history was replaced; none otherwise.
    std::optional<std::string> healthNotice() const;
    const std::filesystem::path& brokenCopy() const { return brokenCopy_; }

    // Imports, once per data directory, the history an older installation kept two folders up.
    void adoptLegacy();

    // Whether the user asked not to record copies from the report's source.
    bool ignoresSourceOf(const zent::JSONValue& report);
    // pb.changed and clip.putText; returns the new image entry, if one was stored.
    std::optional<NewImage> ingest(const zent::JSONValue& report);

    // Stores a thumbnail drawn into images/ (or removes it when its row is gone).
    void setThumb(std::int64_t id, const std::filesystem::path& thumb);
    void setOCR(std::int64_t id, const std::string& text);

    void prune();
    std::int64_t purge(std::string_view scope);  // entries left
    void deleteEntry(std::int64_t id);
    void clearUnpinned();
    // Files in images/ that no row names, and partial copies; taken under the store's lock.
    std::vector<std::filesystem::path> unreferencedFiles();
    void setPinned(std::int64_t id, bool pinned);

    std::vector<HashRow> missingHashes();
    void fillHashes(const std::vector<HashRow>& batch);  // one transaction
    // Rows up to `lastID` only: newer images get theirs from their own post-processing, and
    // drawing them twice would race it.
    std::vector<ThumbRow> missingThumbs(std::int64_t lastID);
    std::int64_t lastRowID();

    void touch(std::int64_t id);
    // At the process's end: writes the search mirror's snapshot now when one is due (changes
    // since the last, or a mirror just read from the rows), so that the next start reads it
    // instead of every row. No snapshot is written or scheduled after it.
    void writeSnapshotBeforeExit();
    std::vector<ClipEntry> list(const ClipListParams& params);
    // Reads the search mirror on a thread of its own, newest entries first; until it is ready,
    // list() searches the part read so far and each part that comes in after it, and when the
    // read stalls before the page is settled, SQLite goes on over the rows it has not reached;
    // always with the same answers.
    void loadMirrorInBackground();
    bool mirrorReady();
    // Waits, at most for `atMost`, while the mirror is being read and while searches come (the
    // history just opened, a word typed), so that work that can wait keeps out of their way;
    // the store's opening counts as a search: the first ones may be on their way.
    // False when the time ran out first.
    bool waitWhileMirrorLoadsOrSearchesGoOn(std::chrono::milliseconds atMost);
    // Runs on the loading thread after each slice of rows it added to the mirror, the last one
    // before the mirror is ready: lets a test search or change the history mid-load.
    void onMirrorLoadStep(std::function<void()> step);
    // How long a search the part read so far cannot answer waits for the next part of the read
    // before SQLite reads the rest for it.
    void waitForMirrorProgressAtMost(std::chrono::milliseconds wait);
    // The statement list() runs, with a filter's extra condition (empty for none).
    static std::string listStatement(std::string_view extraCondition);
    std::optional<Content> full(std::int64_t id);
    std::optional<ClipDetail> detail(std::int64_t id);
    ClipStats stats();

    void replaceSettings(zent::JSONValue settings);
    bool ocrEnabled();

    const ImageFolder& images() const { return images_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Where the shell writes the image files it reports; the only place ingest takes them from.
    const std::filesystem::path& spoolDir() const { return spoolDir_; }

private:
    std::optional<std::int64_t> adoptLegacyRows();  // rows taken; none when the import failed
    bool adoptLegacyImages();                       // false when a copy may work next time
    void adoptLegacyIcons(const std::filesystem::path& legacyDir);
    void openDatabase();
    bool openSchema();
    bool openTables();
    static bool readsSound(zent::store::Database& db);
    // Options of the store's second connections (the mirror's read, the check).
    static zent::store::OpenOptions sideConnection();
    void moveBrokenAside();
    std::vector<std::filesystem::path> unreferencedLocked();
    std::vector<std::filesystem::path> unreferencedBy(zent::store::Database& db);
    void removeUnreferencedLocked();
    void pruneLocked();
    void keepPlannerStatsFresh(std::int64_t rows);  // rows: the history's size
    // Removes the rows matching the condition and then the files of theirs that lie in images/.
    // The condition is fixed text of this store; its values are bound.
    void deleteWhere(std::string_view condition, const std::vector<zent::store::SQLValue>& values = {});
    void countIngest();
    // Brings the in-memory search mirror up to date: built on first use, rebuilt when another
    // connection changed the file.
    // True when the mirror is current; otherwise starts reading it afresh and returns false.
    bool ensureMirror();
    // One page from the mirror, or, while it is read, from the part read so far and then the
    // parts read meanwhile (the lock released between them), and, once no part came for
    // mirrorStall_, from SQLite over the rows not read yet. None when the list statement has to
    // answer.
    // `condition` is the list statement's extra condition for `filter`.
    std::optional<std::vector<std::int64_t>> mirroredPage(std::unique_lock<std::mutex>& lock, std::string_view condition,
                                                          SearchMirror::Filter filter, std::string_view term, std::int64_t limit,
                                                          std::int64_t offset);
    // Fills the search's page from the rows past the part of the mirror read so far.
    std::optional<std::vector<std::int64_t>> restOfPage(SearchMirror::PartialSearch& search, std::string_view condition);
    void startMirrorLoad();
    void loadMirror(std::int64_t generation, const std::function<void()>& step);
    void dropMirror();
    // Re-reads one row into the mirror after a change of its order or search text, or, while
    // the mirror is being read, notes it to be re-read once the read is done.
    void refreshMirrored(std::int64_t id);
    void forgetMirrored(std::int64_t id);

    // The snapshot of the mirror beside the database (ClipSnapshot.cpp).
    // The change counter the snapshot is checked against, kept by SQLite's own triggers so
    // that every writer moves it; created when missing.
    void createChangeCounter();
    static std::optional<DatabaseGeneration> generationOf(zent::store::Database& db);
    // Every change this store commits to the entries: the snapshot no longer shows the history
    // (and may hold a deleted text): it goes at once, and a new one after a quiet spell.
    void noteChange();
    void removeSnapshotFiles();
    // Asks for a snapshot as soon as the loop gets to it (after a read of the mirror).
    void wantSnapshot();
    void scheduleSnapshot(std::chrono::milliseconds after);
    // The loop's pass: writes the snapshot once due; the pause before it looks again.
    std::chrono::milliseconds snapshotPass();
    // The state of the history the mirror shows, when a snapshot of it is wanted and can be made.
    std::optional<DatabaseGeneration> snapshotState();
    // Copies the mirror under the lock, writes it with the lock released, and puts it in place
    // under the lock again unless the history changed meanwhile.
    void writeSnapshot(std::unique_lock<std::mutex>& lock);
    // The whole mirror from the snapshot when it was made at the state `reader` reads; a file
    // of another state or a damaged one is removed (`refusal` says why it was damaged).
    std::optional<SearchMirror> readSnapshot(zent::store::Database& reader, std::string& refusal);
    // Reads the rows into the mirror a slice at a time; false when the read failed or was overtaken.
    // `readState` ends once the rows are read.
    bool readMirrorRows(zent::store::Database& reader, zent::store::Transaction& readState, std::int64_t generation,
                        const std::function<void()>& step);
    std::filesystem::path snapshotFile() const { return dataDir_ / MirrorSnapshot::fileName; }
    std::filesystem::path snapshotTemporary() const;

    std::filesystem::path dataDir_;
    std::filesystem::path spoolDir_;
    ImageFolder images_;
    const zent::Clock& clock_;
    Log log_;
    std::mutex mutex_;
    std::optional<zent::store::Database> database_;
    zent::store::Database* db_ = nullptr;  // the open database_, for brevity
    Health health_ = Health::sound;
    bool checkedAtOpen_ = false;
    std::filesystem::path brokenCopy_;
    zent::JSONValue settings_;
    std::int64_t ingestSeq_ = 1;
    SearchMirror mirror_;
    std::int64_t mirroredVersion_ = -1;
    // The background read of the mirror: entries changed meanwhile are re-read at its end, and
    // a read started before the mirror was dropped (generation moved on) is thrown away.
    std::thread mirrorLoader_;
    bool mirrorLoading_ = false;
    std::int64_t mirrorLoadSerial_ = 0;  // counts the reads begun, so a search sees a new one start
    // Every row read so far has pinned 0 or 1 and an integer ts (see restOfPage).
    bool mirrorPlainKeys_ = true;
    std::int64_t mirrorGeneration_ = 0;
    std::int64_t mirrorLoadVersion_ = -1;  // data_version when the read under way began
    std::vector<std::int64_t> changedWhileLoading_;
    std::atomic<bool> closing_ = false;
    std::condition_variable mirrorProgress_;   // a slice read, or the read over
    // Parts come every millisecond or two; a read this long without one is held up.
    std::chrono::milliseconds mirrorStall_{100};
    std::function<void()> mirrorLoadStep_;

    zent::EventLoop& loop_;
    const std::chrono::milliseconds quietBeforeSnapshot_;
    zent::EventLoop::Id snapshotPass_ = 0;  // 0 while none is scheduled
    std::int64_t changeSerial_ = 0;          // counts noteChange()
    std::int64_t changesAtLoadStart_ = 0;
    std::chrono::steady_clock::time_point lastChange_;
    std::chrono::steady_clock::time_point lastSearch_;
    const std::chrono::steady_clock::time_point openedAt_ = std::chrono::steady_clock::now();
    // A burst of searches is over once none came for this long.
    static constexpr std::chrono::milliseconds searchesOverAfter{1000};
    bool quietPending_ = false;    // a snapshot is due once the history has been quiet for long enough
    bool snapshotWanted_ = false;  // a snapshot is due now
    // Whether the file may be there: it is removed at the first change after this turns true.
    bool snapshotOnDisk_ = true;
    bool snapshotWriting_ = false;  // the temporary is being written, outside the lock
    bool exiting_ = false;          // the last snapshot was written or is being written
};

}  // namespace clipboard
