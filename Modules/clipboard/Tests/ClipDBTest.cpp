// The history store driven in-process, with a clock that moves only when told to.
#include "TestSupport.h"

#include "clipboard/Core/ClipDB.h"
#include "clipboard/Core/StoreCheck.h"
#include "clipboard/Core/ClipText.h"
#include "clipboard/Core/Thumbnailer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;
using zent::JSONValue;
using zent::store::SQLValue;

namespace {

// Milliseconds, the unit of ts: 86'400'000 of them make the day that the retention tests step back
// by. Names of files set aside carry this number too, since the clock stands still unless moved.
constexpr std::int64_t start = 1'700'000'000'000;

JSONValue settingsWith(JSONValue own) {
    return JSONValue::object({{"moduleSettings", JSONValue::object({{"clipboard", std::move(own)}})}});
}

ClipListParams byQuery(std::string query) {
    ClipListParams params;
    params.query = std::move(query);
    return params;
}

ClipListParams paged(std::int64_t limit, std::optional<std::int64_t> offset = {}) {
    ClipListParams params;
    params.limit = limit;
    params.offset = offset;
    return params;
}

JSONValue textReport(const std::string& text, std::optional<std::string> source = {}) {
    JSONValue report = JSONValue::object({{"kind", "text"}, {"text", text}});
    if (source) report.objectValue()->set("source", *source);
    return report;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reports a missing entry and goes on with a default one, so the caller's comparisons fail in turn
// without an empty optional being read.
ClipDetail detail(ClipDB& store, std::int64_t id) {
    auto found = store.detail(id);
    EXPECT_TRUE(found);
    return found.value_or(ClipDetail{});
}

// Runs the store inside the test process on a scratch folder of its own. Tests often open a second
// connection to the same database, to look at stored rows or to plant rows and damage that
// ingest() would not produce. The log belongs to the fixture and outlives the stores made in a
// test, whose callback writes to it.
class ClipDBTest : public ::testing::Test {
protected:
    // Two levels below the root: the store looks for the spool and for an older history beside the
    // parent folder, here at root/spool and root/clipboard.sqlite.
    fs::path dataDir() const { return root / "a" / "clipboard"; }
    // Where the shell spools pasteboard images for this data folder.
    fs::path spool() const {
        fs::create_directories(root / "spool");
        return root / "spool";
    }

    std::unique_ptr<ClipDB> open(JSONValue settings = JSONValue(zent::JSONObject())) {
        // Opening again on the same folder after the previous store is gone is how the tests play
        // a restart. Lines are collected across restarts unless a test clears the log.
        return std::make_unique<ClipDB>(dataDir(), std::move(settings), clock,
                                        [this](std::string_view line) { log.emplace_back(line); });
    }

    std::vector<zent::store::SQLRow> rows(const std::string& sql) {
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        return db.query(sql);
    }

    TempDir root;
    zent::ManualClock clock{start};
    std::vector<std::string> log;
};

TEST_F(ClipDBTest, FreshStoreIsPrivateAndComplete) {
    auto store = open();
    store->adoptLegacy();
    store->ingest(textReport("secret"));
    // The store stays open meanwhile; the write-ahead log lets this second connection read what
    // the store has committed.
    auto db = openDatabase(dataDir() / "clipboard.sqlite");
    // The order matters as well: a new table has search after preview, while an upgraded one has
    // it appended behind ts, as the next test expects.
    EXPECT_EQ(db.columns("entries"),
              (std::vector<std::string>{"id", "kind", "text", "path", "preview", "search", "source", "source_bundle",
                                        "icon_path", "thumb", "ocr_text", "pinned", "ts", "thash"}));
    auto indexes = db.query("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='entries' ORDER BY name");
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(zent::store::textOf(indexes[0][0]), "idx_dedup");
    EXPECT_EQ(zent::store::textOf(indexes[1][0]), "idx_ts");
    // Searching walks the index that carries the search text, never the table rows.
    auto plan = db.query("EXPLAIN QUERY PLAN " + ClipDB::listStatement(""), {std::string("x"), std::int64_t{1}, std::int64_t{0}});
    // Column 3 of a plan row holds the readable text of the step. The first row is checked, so a
    // change of query or index that makes SQLite walk the table shows up here.
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(zent::store::textOf(plan[0][3]), "SCAN entries USING INDEX idx_ts");
    EXPECT_EQ(db.count("PRAGMA page_size"), 16384);
    EXPECT_EQ(modeOf(dataDir()), 0700u);
    EXPECT_EQ(modeOf(dataDir() / "images"), 0700u);
    // The -wal and -shm files exist while a connection is open, so their modes have to be checked
    // before store and db go. The log holds copied text just as the main file does, hence the same
    // 0600.
    for (const char* name : {"clipboard.sqlite", "clipboard.sqlite-wal", "clipboard.sqlite-shm"})
        EXPECT_EQ(modeOf(dataDir() / name), 0600u) << name;
    // With no older database at the root, adoption still writes its marker, with a text that tells
    // this case from an import.
    std::ifstream marker(dataDir() / ".legacy_adopted");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marker), {}), "no-legacy");
    // The part after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(ClipDBTest, OlderLayoutGainsTheMissingColumnsQuietly) {
    fs::create_directories(dataDir());
    {
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        createOldLayout(db);
        // An index of the right name but with two columns stands for the older state: finding
        // idx_ts by name is not enough, it has to be rebuilt.
        db.execute("CREATE INDEX idx_ts ON entries(pinned DESC, ts DESC)");
        db.execute("INSERT INTO entries(kind, text, preview, pinned, ts) VALUES('text', 'old', 'old', 1, 5)");
    }
    auto store = open();
    auto db = openDatabase(dataDir() / "clipboard.sqlite");
    EXPECT_EQ(db.query("SELECT name FROM pragma_index_info('idx_ts')").size(), 4u);
    // Added columns come last, as SQLite appends them, so code that reads this table must name its
    // columns instead of counting on a position.
    EXPECT_EQ(db.columns("entries"),
              (std::vector<std::string>{"id", "kind", "text", "path", "preview", "source", "source_bundle", "pinned", "ts",
                                        "search", "icon_path", "thumb", "ocr_text", "thash"}));
    auto old = db.query("SELECT search, thumb, ocr_text, thash FROM entries");
    ASSERT_EQ(old.size(), 1u);
    for (const SQLValue& value : old[0]) EXPECT_EQ(value, SQLValue());
    EXPECT_TRUE(log.empty()) << log.front();
    // Opening again finds nothing to add and logs nothing.
    store.reset();
    open();
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(ClipDBTest, DuplicatesRefreshTimeAndSource) {
    auto store = open();
    store->ingest(textReport("same", std::string("Safari")));
    std::int64_t id = store->list({})[0].id;
    store->setPinned(id, true);
    clock.advance(1000);
    // This report names no source, and the entry's old one is cleared: a refresh takes the latest
    // report as it is, while id and pin stay.
    store->ingest(JSONValue::object({{"kind", "text"}, {"text", "same"}}));
    auto entries = store->list({});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, id);
    EXPECT_EQ(entries[0].ts, start + 1000);
    EXPECT_EQ(entries[0].source, std::nullopt);
    EXPECT_TRUE(entries[0].pinned);

    // The kind is part of the key; a report without text never matches.
    store->ingest(JSONValue::object({{"kind", "files"}, {"text", "same"}}));
    store->ingest(JSONValue::object({{"kind", "text"}}));
    store->ingest(JSONValue::object({{"kind", "text"}}));
    // One refreshed text, one entry of kind files and two reports without text make 4.
    EXPECT_EQ(store->stats().total, 4);
}

TEST_F(ClipDBTest, EqualFingerprintsOfDifferentTextsStayApart) {
    auto store = open();
    store->ingest(textReport("first"));
    {
        // Make "first" carry the fingerprint of "second", as a real collision would.
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        db.execute("UPDATE entries SET thash=?1", {thash("second")});
    }
    // The lookup by fingerprint finds the row of "first"; only comparing the texts as well keeps
    // the copy from being swallowed as a duplicate.
    store->ingest(textReport("second"));
    EXPECT_EQ(store->stats().total, 2);
}

TEST_F(ClipDBTest, EveryFifteenthCountedReportPrunes) {
    auto store = open(settingsWith(JSONValue::object({{"retentionDays", 7}})));
    // The clock goes back 8 days, one more than the retention, so both entries are out of age once
    // it returns to start.
    clock.set(start - 8 * 86'400'000LL);
    store->ingest(textReport("old and loose"));
    store->ingest(textReport("old and pinned"));
    store->setPinned(store->list(byQuery("pinned"))[0].id, true);
    clock.set(start);
    // Two old copies and these 12 make 14 counted reports, one short of the prune.
    for (int i = 0; i < 12; ++i) store->ingest(textReport("new " + std::to_string(i)));
    store->ingest(JSONValue::object({{"kind", "bogus"}}));  // not counted
    EXPECT_EQ(store->stats().total, 14);
    store->ingest(textReport("new 0"));  // a refreshed duplicate counts: the 15th
    // The refresh adds no row, and the prune takes the unpinned old one: 14 - 1 = 13.
    EXPECT_EQ(store->stats().total, 13);
    EXPECT_TRUE(store->list(byQuery("old and loose")).empty());
    EXPECT_EQ(store->list(byQuery("old and pinned")).size(), 1u);
}

TEST_F(ClipDBTest, CapKeepsTheNewestUnpinnedWithTheirFiles) {
    auto store = open(settingsWith(JSONValue::object({{"retentionDays", 30}})));
    fs::path doomedImage = dataDir() / "images" / "clip_1.png";
    fs::path doomedThumb = dataDir() / "images" / "thumb_1.png";
    std::ofstream(doomedImage) << "x";
    std::ofstream(doomedThumb) << "x";
    {
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        zent::store::Transaction tx(db);
        // ts start - 10 makes this row the oldest of 5001 unpinned ones, so a cap of 5000 has
        // exactly one to drop. It is well inside the 30 days, which keeps the age limit out of the
        // result.
        db.execute("INSERT INTO entries(kind, path, thumb, preview, ts) VALUES('image', ?1, ?2, 'oldest', ?3)",
                   {doomedImage.string(), doomedThumb.string(), start - 10});
        for (int i = 0; i < 5000; ++i)
            db.execute("INSERT INTO entries(kind, text, preview, ts) VALUES('text', 't', 't', ?1)", {start - 5 + (i % 3)});
        // Pinned with ts 0: older than the retention and outside the count, it has to survive both
        // rules.
        db.execute("INSERT INTO entries(kind, text, preview, pinned, ts) VALUES('text', 'p', 'p', 1, 0)");
        tx.commit();
    }
    store->prune();
    EXPECT_EQ(store->stats().total, 5001);
    EXPECT_EQ(store->stats().images, 0);
    EXPECT_FALSE(fs::exists(doomedImage));
    EXPECT_FALSE(fs::exists(doomedThumb));
}

TEST_F(ClipDBTest, NoAgeLimitForZeroOrHugeRetention) {
    // Zero and negative mean no limit. The last, 1e17 days, is about 8.6e24 milliseconds, beyond
    // the 9.2e18 a 64-bit integer holds, so a cutoff computed by plain multiplication would
    // overflow.
    for (JSONValue days : {JSONValue(0), JSONValue(-2), JSONValue(static_cast<std::int64_t>(1e17))}) {
        auto store = open(settingsWith(JSONValue::object({{"retentionDays", days}})));
        clock.set(0);
        store->ingest(textReport("from 1970"));
        clock.set(start);
        store->prune();
        EXPECT_EQ(store->list(byQuery("from 1970")).size(), 1u) << days.compactString();
        store->purge("all");
    }
}

TEST_F(ClipDBTest, PurgeScopes) {
    auto store = open();
    clock.set(start - 8 * 86'400'000LL);
    store->ingest(textReport("old"));
    store->ingest(textReport("old pinned"));
    store->setPinned(store->list(byQuery("pinned"))[0].id, true);
    clock.set(start);
    store->ingest(textReport("fresh"));
    // purge() returns the number of entries left, not the number deleted. "week" is no known scope
    // and changes nothing; 30 days spares the 8-day-old entries; 7 days takes the loose one but
    // not the pinned; "all" takes pinned entries too, hence 3, 3, 2 and 0.
    EXPECT_EQ(store->purge("week"), 3);
    EXPECT_EQ(store->purge("30d"), 3);
    EXPECT_EQ(store->purge("7d"), 2);
    EXPECT_EQ(store->purge("all"), 0);
}

TEST_F(ClipDBTest, ImagesOfOneMillisecondKeepTheirOwnFiles) {
    auto store = open();
    fs::path first = spool() / "shot1.png", second = spool() / "shot2.png";
    writeHalvesPNG(first, 40, 20);
    writeHalvesPNG(second, 20, 40);
    // Both reports fall into the same millisecond because the clock does not move, so a file name
    // made from ts alone would clash and one image would overwrite the other.
    auto a = store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", first.string()}}));
    auto b = store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", second.string()}}));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ts, b->ts);
    EXPECT_NE(a->path, b->path);
    EXPECT_EQ(imageSize(a->path), (PixelSize{40, 20}));
    EXPECT_EQ(imageSize(b->path), (PixelSize{20, 40}));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(modeOf(a->path), 0600u);
    EXPECT_EQ(store->list(byQuery("/pic")).size(), 2u);

    // Each row gets a thumbnail file of its own, and keeps the first one it is given.
    auto thumbA = drawThumbnail(store->images(), a->path, a->ts);
    auto thumbB = drawThumbnail(store->images(), b->path, b->ts);
    auto spare = drawThumbnail(store->images(), a->path, a->ts);
    ASSERT_TRUE(thumbA && thumbB && spare);
    EXPECT_NE(*thumbA, *thumbB);
    EXPECT_EQ(modeOf(*thumbA), 0600u);
    store->setThumb(a->id, *thumbA);
    store->setThumb(b->id, *thumbB);
    // The row has its thumbnail already; setThumb() drops the later file, as nothing would refer
    // to it.
    store->setThumb(a->id, *spare);
    EXPECT_FALSE(fs::exists(*spare));
    for (const ClipEntry& entry : store->list(byQuery("/pic")))
        EXPECT_EQ(entry.thumbPath, (entry.id == a->id ? *thumbA : *thumbB).string());

    // Deleting one image leaves the other's files alone.
    store->deleteEntry(a->id);
    EXPECT_FALSE(fs::exists(a->path));
    EXPECT_FALSE(fs::exists(*thumbA));
    EXPECT_TRUE(fs::exists(b->path));
    EXPECT_TRUE(fs::exists(*thumbB));

    // A thumbnail that arrives after its row is gone is removed again.
    auto late = drawThumbnail(store->images(), b->path, b->ts);
    store->deleteEntry(b->id);
    store->setThumb(b->id, *late);
    EXPECT_FALSE(fs::exists(*late));
}

// Some desktops report the same picture again whenever a window of ours takes the focus: equal
// bytes refresh the entry that has them, as an equal text does.
TEST_F(ClipDBTest, ImagesOfEqualBytesRefreshTheirEntry) {
    auto store = open();
    fs::path first = spool() / "first.png";
    writeHalvesPNG(first, 12, 8);
    // Read beforehand, since ingest() takes the file out of the spool.
    std::string bytes = readAll(first);
    auto image = store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", first.string()}, {"source", "Firefox"}}));
    ASSERT_TRUE(image);
    store->setPinned(image->id, true);
    // Another entry in between shows that the match is not limited to the newest one.
    store->ingest(textReport("between"));
    clock.advance(1000);

    fs::path again = spool() / "again.png";
    std::ofstream(again, std::ios::binary) << bytes;
    // No entry comes back although the copy was accepted: a result stands for a new image, and a
    // refresh is none.
    EXPECT_FALSE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", again.string()}, {"source", "GIMP"}})));
    auto images = store->list(byQuery("/pic"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].id, image->id);
    EXPECT_EQ(images[0].ts, start + 1000);
    EXPECT_EQ(images[0].source, std::optional<std::string>("GIMP"));
    EXPECT_TRUE(images[0].pinned);
    EXPECT_EQ(readAll(image->path), bytes);
    EXPECT_TRUE(fs::exists(again)) << "the spool file stays the shell's to remove";

    // Another picture, and a stored file that changed under its row, make new entries.
    fs::path other = spool() / "other.png";
    writeHalvesPNG(other, 8, 12);
    EXPECT_TRUE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", other.string()}})));
    // The first row now points to different bytes, so again.png equals no stored image any more;
    // trusting a hash from the time of the copy would refresh the wrong entry. Three images
    // result: the changed one, other.png and the new entry.
    std::ofstream(image->path, std::ios::binary | std::ios::trunc) << "changed";
    EXPECT_TRUE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", again.string()}})));
    EXPECT_EQ(store->list(byQuery("/pic")).size(), 3u);
}

// A text too large for one message comes as a file of the shell's spool, read as a text copy.
TEST_F(ClipDBTest, LargeTextsComeThroughTheSpool) {
    auto store = open();
    std::string text = "第一行\n" + std::string(3u << 20, 'x');
    fs::path spooled = spool() / "pb-1.txt";
    std::ofstream(spooled, std::ios::binary) << text;
    store->ingest(JSONValue::object({{"kind", "text"}, {"textPath", spooled.string()}, {"source", "gedit"}}));
    auto entries = store->list({});
    ASSERT_EQ(entries.size(), 1u);
    // The preview ends at 140 characters: three Chinese characters, the line break and 136 of the
    // 3145728 x's.
    EXPECT_EQ(entries[0].preview, "第一行\n" + std::string(136, 'x'));
    ClipDetail stored = detail(*store, entries[0].id);
    // The three Chinese characters take 3 bytes apiece, 9 in all, but count as 3, hence 6 less
    // than the byte size.
    EXPECT_EQ(stored.chars, static_cast<std::int64_t>(text.size()) - 6);
    // The same text again refreshes the entry, as any text copy does.
    store->ingest(JSONValue::object({{"kind", "text"}, {"textPath", spooled.string()}}));
    EXPECT_EQ(store->stats().total, 1);

    // Only regular files of the spool are read.
    fs::path outside = root / "notes.txt";
    std::ofstream(outside) << "private";
    // Opening a FIFO for reading blocks until somebody writes, so a store that opened it the
    // ordinary way would hang here.
    ASSERT_EQ(::mkfifo((spool() / "fifo.txt").c_str(), 0600), 0);
    for (const fs::path& path : {outside, spool() / "fifo.txt", spool() / "missing.txt"})
        store->ingest(JSONValue::object({{"kind", "text"}, {"textPath", path.string()}}));
    EXPECT_EQ(store->stats().total, 1);
}

TEST_F(ClipDBTest, OnlyRegularFilesAreTakenIn) {
    auto store = open();
    fs::path real = spool() / "real.png";
    writeHalvesPNG(real, 8, 8);
    fs::create_symlink(real, spool() / "link.png");
    fs::create_directory(spool() / "folder.png");
    ASSERT_EQ(::mkfifo((spool() / "fifo.png").c_str(), 0600), 0);
    for (const char* name : {"link.png", "folder.png", "fifo.png", "missing.png"}) {
        EXPECT_FALSE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", (spool() / name).string()}}))) << name;
        // symlink_status() looks at the link itself and not at its target. Refused things are left
        // where they are; missing.png was never there.
        EXPECT_TRUE(fs::exists(fs::symlink_status(spool() / name)) || std::string(name) == "missing.png") << name;
    }
    // A path of the wrong JSON type is refused like a bad path, without an exception reaching the
    // caller.
    EXPECT_FALSE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", 7}})));
    EXPECT_EQ(store->stats().total, 0);
    EXPECT_TRUE(fs::exists(real));
    EXPECT_TRUE(fs::is_empty(dataDir() / "images"));
}

TEST_F(ClipDBTest, OnlyOurOwnSpoolFilesAreTakenIn) {
    auto store = open();
    fs::create_directories(root / "Pictures");
    fs::create_directories(spool() / "sub");
    fs::create_directory_symlink(root / "Pictures", spool() / "escape");
    fs::path others = spool() / "others.png";
    writeHalvesPNG(others, 4, 4);
    // Giving a file away takes root rights, so the assertion ends the test for an ordinary user.
    ASSERT_EQ(::chown(others.c_str(), 4321, 4321), 0);
    const fs::path refused[] = {
        root / "Pictures" / "holiday.png",  // the user's own picture
        spool() / "sub" / "deeper.png",
        spool() / "escape" / "through-link.png",
        spool() / ".." / "Pictures" / "dotdot.png",
        others,  // in the spool folder, but not written by us
    };
    for (const fs::path& file : refused) {
        // others.png exists already and has to keep its foreign owner, so it is not written again.
        if (!fs::exists(file)) writeHalvesPNG(file, 4, 4);
        EXPECT_FALSE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", file.string()}}))) << file;
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    EXPECT_FALSE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", "relative.png"}})));
    EXPECT_EQ(store->stats().total, 0);
    EXPECT_TRUE(fs::is_empty(dataDir() / "images"));

    // The counterpart to the refusals: the same kind of image, directly in the spool and with our
    // own owner, is accepted.
    fs::path ours = spool() / "pb-1-1.png";
    writeHalvesPNG(ours, 4, 4);
    EXPECT_TRUE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", ours.string()}})));
    EXPECT_FALSE(fs::exists(ours));
}

TEST_F(ClipDBTest, FilesNoRowOwnsGoOnClearAndPurgeAll) {
    fs::path images = dataDir() / "images";
    for (const char* action : {"clear", "purge all"}) {
        SCOPED_TRACE(action);
        // The second round starts from nothing, as the file names and the pinned entry are the
        // same in both.
        fs::remove_all(dataDir());
        auto store = open();
        fs::path pinnedShot = spool() / "pinned.png";
        writeHalvesPNG(pinnedShot, 4, 4);
        auto pinned = store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", pinnedShot.string()}}));
        ASSERT_TRUE(pinned);
        store->setPinned(pinned->id, true);
        // What a crash leaves: an image whose row never got written, a thumbnail whose row was
        // deleted meanwhile, and a copy cut off half-way.
        for (const char* name : {"clip_5.png", "thumb_5.png", ".partial-clip_6.png"}) std::ofstream(images / name) << "x";
        // No row knows this file yet, just like thumb_5.png; what protects it from the cleanup is
        // that the image folder still counts it as being written.
        auto writing = store->images().createThumbnail(7);  // being drawn right now
        ASSERT_TRUE(writing);
        ::close(writing->fd);
        if (std::string(action) == "clear") {
            store->clearUnpinned();
            EXPECT_TRUE(fs::exists(pinned->path));  // still a pinned entry's
        } else {
            EXPECT_EQ(store->purge("all"), 0);
            EXPECT_FALSE(fs::exists(pinned->path));
        }
        for (const char* name : {"clip_5.png", "thumb_5.png", ".partial-clip_6.png"})
            EXPECT_FALSE(fs::exists(images / name)) << name;
        EXPECT_TRUE(fs::exists(writing->path));
        // Hands the file over as the drawing side would. In the first round the pinned row is
        // there to take it; after "purge all" the row is gone.
        store->setThumb(pinned->id, writing->path);
    }
}

TEST_F(ClipDBTest, InterruptedLegacyImportResumesAtTheNextStart) {
    fs::create_directories(root / "clip_images");
    fs::path image = root / "clip_images" / "clip_500.png";
    // The image cannot be read this time (as when the backend is stopped half-way through).
    ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0);
    {
        auto legacy = openDatabase(root / "clipboard.sqlite");
        createLegacyLayout(legacy);
        legacy.execute("INSERT INTO entries(kind, path, preview, search, ts) VALUES('image', ?1, 'clip_500.png', 'clip_500.png', 9)",
                       {image.string()});
        legacy.execute("INSERT INTO entries(kind, text, preview, search, ts) VALUES('text', 'old', 'old', 'old', 8)");
    }
    open()->adoptLegacy();
    // Without the marker the next start tries again; writing it now would give up the image for
    // good.
    EXPECT_FALSE(fs::exists(dataDir() / ".legacy_adopted"));
    EXPECT_EQ(log.back(), "旧库收编未完成,下次启动继续");

    fs::remove(image);
    writeHalvesPNG(image, 6, 3);
    auto store = open();
    store->adoptLegacy();
    // The count belongs to the run that finishes. Both rows were already taken over in the first
    // run, leaving just the image file, so it is 0 while the history holds 2.
    EXPECT_EQ(readAll(dataDir() / ".legacy_adopted"), "imported:0");
    EXPECT_EQ(store->stats().total, 2);  // taken once, not twice
    auto shots = store->list(byQuery("/pic"));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].path, (dataDir() / "images" / "clip_500.png").string());
    EXPECT_EQ(imageSize(*shots[0].path), (PixelSize{6, 3}));
    EXPECT_EQ(modeOf(*shots[0].path), 0600u);
}

TEST_F(ClipDBTest, LegacyDatabaseOfTheOldestLayoutIsImportedWithDefaults) {
    {
        auto legacy = openDatabase(root / "clipboard.sqlite");
        createOldLayout(legacy);  // no search, recognised text or later columns
        legacy.execute("INSERT INTO entries(kind, text, preview, source, pinned, ts) VALUES('text', 'oldest', 'oldest', 'Mail', 1, 4)");
    }
    auto store = open();
    // The import has to ask the old table which columns it has; naming search or ocr_text in a
    // query would fail on this layout.
    store->adoptLegacy();
    EXPECT_EQ(readAll(dataDir() / ".legacy_adopted"), "imported:1");
    auto rows = store->list({});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].preview, "oldest");
    EXPECT_EQ(rows[0].source, "Mail");
    EXPECT_TRUE(rows[0].pinned);
    EXPECT_EQ(detail(*store, rows[0].id).text, "oldest");
}

TEST_F(ClipDBTest, DeletingNeverReachesOutsideImages) {
    auto store = open();
    fs::path outside = root / "precious.png";
    // Begins with the images folder as text but resolves to the database next to it, so comparing
    // path prefixes alone would let the deletion through.
    fs::path sneaky = dataDir() / "images" / ".." / "clipboard.sqlite";
    std::ofstream(outside) << "keep";
    {
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        db.execute("INSERT INTO entries(kind, path, thumb, preview, ts) VALUES('image', ?1, ?2, 'x', 1)",
                   {outside.string(), sneaky.string()});
        db.execute("INSERT INTO entries(kind, path, preview, ts) VALUES('image', 'relative.png', 'y', 2)");
    }
    store->clearUnpinned();
    EXPECT_EQ(store->stats().total, 0);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(dataDir() / "clipboard.sqlite"));
}

TEST_F(ClipDBTest, ListFiltersTermsAndPaging) {
    auto store = open();
    const char* texts[] = {"see http://example.com", "ftp://host/file", "50% off", "5000 items",
                           "under_score",            "underXscore",     "Cat Pictures", "/picture frame"};
    for (const char* text : texts) {
        store->ingest(textReport(text));
        clock.advance(1);
    }
    fs::path shot = spool() / "cat.png";
    writeHalvesPNG(shot, 4, 4);
    auto image = store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", shot.string()}}));
    ASSERT_TRUE(image);
    store->setOCR(image->id, "A CAT\nsitting");
    clock.advance(1);
    fs::path other = spool() / "dog.png";
    writeHalvesPNG(other, 6, 4);  // another picture: equal bytes would refresh the cat
    store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", other.string()}}));

    auto previews = [&](ClipListParams params) {
        std::vector<std::string> out;
        for (const ClipEntry& e : store->list(params)) out.push_back(e.preview);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(previews(byQuery(" /PIC\t")).size(), 2u);
    // "cat" is found in the recognised text, which also gives the image its preview, with the line
    // break turned into a space.
    EXPECT_EQ(previews(byQuery("/pic cat")), (V{"A CAT sitting"}));
    // /pic counts as a filter just as a word of its own; /picture is an ordinary search text.
    EXPECT_EQ(previews(byQuery("/picture")), (V{"/picture frame"}));
    EXPECT_EQ(previews(byQuery("/url")), (V{"ftp://host/file", "see http://example.com"}));
    // % and _ in a query act as LIKE wildcards: "50%" also finds "5000 items", and "under_score"
    // also finds "underXscore".
    EXPECT_EQ(previews(byQuery("50%")), (V{"5000 items", "50% off"}));
    EXPECT_EQ(previews(byQuery("under_score")), (V{"underXscore", "under_score"}));
    EXPECT_EQ(previews(byQuery("PICTURES")), (V{"Cat Pictures"}));

    EXPECT_EQ(store->list({}).size(), 10u);
    // A limit below 1 is raised to 1 and a negative offset counts as 0. With 10 entries, offset 8
    // leaves 2 for a limit of 3.
    EXPECT_EQ(store->list(paged(0)).size(), 1u);
    EXPECT_EQ(store->list(paged(-4)).size(), 1u);
    EXPECT_EQ(store->list(paged(3, -5))[0].preview, store->list({})[0].preview);
    EXPECT_EQ(store->list(paged(3, 8)).size(), 2u);

    std::int64_t oldest = store->list(byQuery("http"))[0].id;
    store->setPinned(oldest, true);
    EXPECT_EQ(store->list({})[0].id, oldest);
    EXPECT_TRUE(store->list({})[0].pinned);
}

TEST_F(ClipDBTest, ManyRowsAreCappedAtFiveHundred) {
    auto store = open();
    {
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        zent::store::Transaction tx(db);
        for (int i = 0; i < 600; ++i) db.execute("INSERT INTO entries(kind, text, preview, search, ts) VALUES('text', 't', 't', 't', ?1)", {i});
        tx.commit();
    }
    // A requested limit stops at 500, although 600 rows are there; without one the list has 80.
    EXPECT_EQ(store->list(paged(10000)).size(), 500u);
    EXPECT_EQ(store->list({}).size(), 80u);
}

TEST_F(ClipDBTest, UrlFilterWalksTheListOrderOnceTheHistoryIsLarge) {
    auto store = open(settingsWith(JSONValue::object({{"retentionDays", 0}})));
    // Opens a new connection for each look, since SQLite loads the planner's statistics together
    // with the schema.
    auto plan = [&] {
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        auto rows = db.query("EXPLAIN QUERY PLAN " + ClipDB::listStatement(" AND kind='text' AND (search LIKE '%http%' OR search LIKE '%://%')"),
                             {std::string(""), std::int64_t{200}, std::int64_t{0}});
        return zent::store::textOf(rows.at(0)[3]).value_or("");
    };
    {
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        zent::store::Transaction tx(db);
        for (int i = 0; i < 1200; ++i)
            db.execute("INSERT INTO entries(kind, text, preview, search, thash, ts) VALUES('text', ?1, 't', ?1, ?2, ?3)",
                       {std::to_string(i), thash(std::to_string(i)), start + i});
        // One image beside 1200 texts: kind='text' fits almost the whole table, so an index lookup
        // on it saves nothing and adds a sort. The planner can know that only from statistics.
        db.execute("INSERT INTO entries(kind, path, preview, search, ts) VALUES('image', '/x/clip_1.png', 'i', 'i', ?1)", {start});
        tx.commit();
    }
    EXPECT_NE(plan().find("idx_dedup"), std::string::npos) << "without figures the planner guesses: " << plan();
    // prune() is also what brings the planner its statistics; from then on the query walks idx_ts
    // in list order and can stop at the limit.
    store->prune();
    EXPECT_NE(plan().find("SCAN entries USING INDEX idx_ts"), std::string::npos) << plan();
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(ClipDBTest, DetailCutsLongTextsByCharacter) {
    auto store = open();
    std::string text;
    for (int i = 0; i < 25000; ++i) text += "字";
    store->ingest(textReport(text));
    auto detail = store->detail(store->list({})[0].id);
    ASSERT_TRUE(detail);
    // Cut at 20000 characters of 3 bytes, so no character is split; chars keeps the full 25000.
    EXPECT_EQ(detail->text->size(), 20000u * 3);
    EXPECT_EQ(detail->chars, 25000);
    EXPECT_FALSE(store->detail(9999));

    fs::path shot = spool() / "s.png";
    writeHalvesPNG(shot, 4, 4);
    auto image = store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", shot.string()}, {"source", "Preview"}}));
    auto imageDetail = store->detail(image->id);
    EXPECT_EQ(imageDetail->text, std::nullopt);
    EXPECT_EQ(imageDetail->chars, 0);
    EXPECT_EQ(imageDetail->path, image->path.string());
    EXPECT_EQ(imageDetail->source, "Preview");
}

TEST_F(ClipDBTest, StatsReportTheRetentionInForce) {
    auto store = open(settingsWith(JSONValue::object({{"retentionDays", -3}})));
    store->ingest(textReport("a"));
    // A negative setting is reported as 0. A fraction such as 2.5 is not rounded but replaced by
    // 7, while 2.0 is whole and stands as 2.
    EXPECT_EQ(store->stats(), (ClipStats{1, 0, 0, {}}));
    store->replaceSettings(settingsWith(JSONValue::object({{"retentionDays", 2.5}})));
    EXPECT_EQ(store->stats().retentionDays, 7);
    store->replaceSettings(settingsWith(JSONValue::object({{"retentionDays", 2.0}})));
    EXPECT_EQ(store->stats().retentionDays, 2);
}

TEST_F(ClipDBTest, DamagedDatabaseIsMovedAsideAndAFreshOneStarted) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& file) { std::ofstream(file) << std::string(4096, 'x'); }},
        {"a damaged page",
         [](const fs::path& file) {
             {
                 auto db = openDatabase(file);
                 createOldLayout(db);
                 for (int i = 0; i < 400; ++i)
                     db.execute("INSERT INTO entries(kind, text, preview, ts) VALUES('text', ?1, 'p', ?2)",
                                {std::string(300, 'a' + i % 26), std::int64_t{i}});
                 // Brings the rows from the write-ahead log into the main file and empties the
                 // log; otherwise the damage written next could be hidden by intact pages in the
                 // log.
                 db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
             }
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             // Byte 12388 lies behind the file header and well within the 400 rows of 300
             // characters, so the file still opens as a database and just reading it through finds
             // the damage.
             out.seekp(3 * 4096 + 100);
             out << std::string(2000, '\xff');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run at the same clock time and so use the same name for the copy set aside.
        fs::remove_all(dataDir());
        log.clear();
        fs::create_directories(dataDir());
        c.damage(dataDir() / "clipboard.sqlite");
        std::string damaged = readAll(dataDir() / "clipboard.sqlite");
        auto store = open();
        EXPECT_EQ(store->health(), ClipDB::Health::replaced);
        fs::path aside = dataDir() / ("clipboard.sqlite.broken-" + std::to_string(start));
        EXPECT_EQ(store->brokenCopy(), aside);
        EXPECT_EQ(readAll(aside), damaged);  // nothing of the old history is thrown away
        // The fresh history takes copies again, and the user is told what happened.
        store->ingest(textReport("kept now"));
        ASSERT_EQ(store->list({}).size(), 1u);
        ASSERT_TRUE(store->stats().notice);
        EXPECT_NE(store->stats().notice->find(aside.filename().string()), std::string::npos);
        EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("历史库已损坏", 0) == 0; }),
                  log.end());
        for (const std::string& line : log) EXPECT_EQ(line.find('\n'), std::string::npos);
        store.reset();
        // The next start finds a sound history and has nothing more to say.
        EXPECT_EQ(open()->health(), ClipDB::Health::sound);
    }
}

TEST_F(ClipDBTest, TheFileIsReadThroughAtOpenOnlyWhenThisStoreHasNotCheckedIt) {
    fs::path file = dataDir() / "clipboard.sqlite";
    auto store = open();
    EXPECT_TRUE(store->checkedAtOpen());  // a new file
    store->ingest(textReport("kept"));
    store.reset();
    EXPECT_FALSE(open()->checkedAtOpen());  // the same file again, however the last run ended
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a copy put in its place",
         [&] {
             // The content is equal but the file is another one, with a new inode; the check goes
             // by the file's identity, so this counts as unchecked.
             fs::copy_file(file, root / "copy");
             fs::rename(root / "copy", file);
         }},
        {"the note gone", [&] { fs::remove(dataDir() / StoreCheck::noteName); }},
        {"the note garbled", [&] { std::ofstream(dataDir() / StoreCheck::noteName) << "x"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        store = open();
        EXPECT_TRUE(store->checkedAtOpen());
        EXPECT_EQ(store->health(), ClipDB::Health::sound);
        EXPECT_EQ(store->list({})[0].preview, "kept");
        store.reset();
        EXPECT_FALSE(open()->checkedAtOpen());
    }
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(ClipDBTest, DamageToACheckedFileIsFoundInTheBackgroundAndSetAsideAtTheNextStart) {
    fs::path file = dataDir() / "clipboard.sqlite";
    open().reset();
    {
        // Another program writes the file in place: it keeps its identity.
        auto db = openDatabase(file);
        for (int i = 0; i < 400; ++i)
            db.execute("INSERT INTO entries(kind, text, preview, ts) VALUES('text', ?1, 'p', ?2)",
                       {std::string(300, 'a' + i % 26), std::int64_t{i}});
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    auto store = open();
    ASSERT_FALSE(store->checkedAtOpen());
    EXPECT_EQ(store->checkIfDue(), ClipDB::CheckOutcome::notDue);  // checked at the first open
    clock.advance(StoreCheck::intervalMs);
    EXPECT_EQ(store->checkIfDue(), ClipDB::CheckOutcome::sound);
    EXPECT_EQ(store->checkIfDue(), ClipDB::CheckOutcome::notDue);
    store.reset();
    {
        // Opened for reading and writing, the file is changed in place and not created anew. Its
        // identity stays, and the next open has no reason to read it through.
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(3 * 16384 + 100);  // a page of rows, past the schema
        out << std::string(2000, '\xff');
    }
    std::string damaged = readAll(file);
    store = open();
    EXPECT_FALSE(store->checkedAtOpen());
    EXPECT_EQ(store->health(), ClipDB::Health::sound);  // not read through: the damage is not seen yet
    clock.advance(StoreCheck::intervalMs);
    // checkIfDue() replaces nothing itself; it leaves the file marked as unchecked, which sends
    // the next open to the full read.
    EXPECT_EQ(store->checkIfDue(), ClipDB::CheckOutcome::damaged);
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("历史库校验未通过", 0) == 0; }),
              log.end());
    store.reset();
    // The next start reads it through, finds the damage and sets the file aside as ever.
    store = open();
    EXPECT_TRUE(store->checkedAtOpen());
    EXPECT_EQ(store->health(), ClipDB::Health::replaced);
    EXPECT_EQ(readAll(store->brokenCopy()), damaged);
    EXPECT_TRUE(store->list({}).empty());
}

TEST_F(ClipDBTest, DatabaseThatCannotBeReplacedIsAnErrorNotAnEmptyHistory) {
    fs::create_directories(dataDir());
    std::ofstream(dataDir() / "clipboard.sqlite") << std::string(4096, 'x');
    // The name it would go aside to is taken by a folder with something in it.
    fs::create_directories(dataDir() / ("clipboard.sqlite.broken-" + std::to_string(start)) / "x");
    // A file cannot be renamed onto a folder, so setting the damaged database aside fails. The
    // store then opens as failed, and the old file stays byte for byte as it was.
    auto store = open();
    EXPECT_EQ(store->health(), ClipDB::Health::failed);
    EXPECT_EQ(readAll(dataDir() / "clipboard.sqlite"), std::string(4096, 'x'));
    // Nothing is taken from the damaged file's images either.
    std::ofstream(dataDir() / "images" / "clip_1.png") << "png";
    // With no readable rows all images would look unowned, and clearing would delete the pictures
    // of a history that may yet be recovered.
    EXPECT_TRUE(store->unreferencedFiles().empty());
    store->clearUnpinned();
    EXPECT_TRUE(fs::exists(dataDir() / "images" / "clip_1.png"));
}

TEST_F(ClipDBTest, FailedImageInsertLeavesNoFileBehind) {
    auto store = open();
    {
        // A trigger makes every insert fail, as a full disk or a locked database would.
        auto db = openDatabase(dataDir() / "clipboard.sqlite");
        db.execute("CREATE TRIGGER refuse BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    fs::path shot = spool() / "s.png";
    writeHalvesPNG(shot, 4, 4);
    EXPECT_FALSE(store->ingest(JSONValue::object({{"kind", "image"}, {"imagePath", shot.string()}})));
    // The image file is made for a row that never came to be; left behind, nothing would refer to
    // it.
    EXPECT_TRUE(fs::is_empty(dataDir() / "images"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("refused"), std::string::npos);
}

TEST_F(ClipDBTest, LegacyPathWithApostropheAttaches) {
    // The apostrophe ends a quoted SQL text early, so the old database's path must not be pasted
    // into ATTACH as it stands.
    fs::path quoted = root / "it's" / "x";
    fs::path dataDir = quoted / "zent" / "clipboard";
    fs::create_directories(dataDir);
    {
        auto legacy = openDatabase(quoted / "clipboard.sqlite");
        createLegacyLayout(legacy);
        legacy.execute("INSERT INTO entries(kind, text, preview, search, ts) VALUES('text', 'kept', 'kept', 'kept', 3)");
    }
    ClipDB store(dataDir, JSONValue(), clock, [this](std::string_view line) { log.emplace_back(line); });
    store.adoptLegacy();
    EXPECT_EQ(store.list({})[0].preview, "kept");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "旧库收编完成:1 条");
}

TEST_F(ClipDBTest, FailedAttachLeavesNoMarker) {
    fs::create_directories(root / "clipboard.sqlite");  // a folder where the old database would be
    auto store = open();
    store->adoptLegacy();
    // Something lies where the old database would be, so this is no case of "no-legacy"; without
    // the marker the next start tries again.
    EXPECT_FALSE(fs::exists(dataDir() / ".legacy_adopted"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("SQLite", 0), 0u);
}

}  // namespace
