// The search mirror's snapshot beside the database: a restart reads it in one part and answers
// exactly as the rows would; a snapshot of another state, or a damaged one, is never searched;
// a deleted text leaves the folder with its entry; and the snapshot comes back after a read of
// the rows and after a quiet spell.
#include "TestSupport.h"

#include "clipboard/Core/ClipDB.h"
#include "clipboard/Core/MirrorSnapshot.h"
#include "clipboard/Core/WordHash.h"
#include "ZentModuleRuntime/EventLoop.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;
using zent::JSONValue;
using zent::store::SQLValue;

namespace {

constexpr auto deadline = std::chrono::seconds(30);

void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The header's fields a test changes: the format version, the arena's size, the checksum.
constexpr std::size_t versionAt = 8, arenaBytesAt = 48, checksumAt = 56;

std::uint64_t fieldOf(const std::string& file, std::size_t at) {
    std::uint64_t value;
    std::memcpy(&value, file.data() + at, sizeof value);
    return value;
}

// A file changed by hand with a checksum that matches again: of the header's fields with the
// part before the texts, and of the texts.
void reseal(std::string& file) {
    const std::size_t arenaAt = file.size() - fieldOf(file, arenaBytesAt);
    std::string_view fields(file.data(), checksumAt), head(file.data() + MirrorSnapshot::headerBytes, arenaAt - MirrorSnapshot::headerBytes),
        arena(file.data() + arenaAt, file.size() - arenaAt);
    const std::uint64_t sums[2] = {wordHash(head, wordHash(fields)), piecewiseHash(arena)};
    std::uint64_t sum = wordHash({reinterpret_cast<const char*>(sums), sizeof sums});
    std::memcpy(file.data() + checksumAt, &sum, sizeof sum);
}

class MirrorSnapshotTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(log.empty()) << log.front(); }

    std::unique_ptr<ClipDB> open(std::chrono::milliseconds quiet = std::chrono::hours(1)) {
        ClipDB::Options options;
        options.quietBeforeSnapshot = quiet;
        options.loop = &loop;
        return std::make_unique<ClipDB>(dataDir, JSONValue(), clock, [this](std::string_view line) { log.emplace_back(line); },
                                        options);
    }
    // Reads the mirror and returns the parts it came in: one from a snapshot, one per slice
    // of rows otherwise.
    int load(ClipDB& store) {
        auto parts = std::make_shared<std::atomic<int>>(0);
        store.onMirrorLoadStep([parts] { ++*parts; });
        store.loadMirrorInBackground();
        EXPECT_TRUE(zent::testing::waitUntil([&] { return store.mirrorReady(); }, deadline));
        store.onMirrorLoadStep({});
        return *parts;
    }
    void useFolder(const std::string& name) {
        dataDir = root / name / "clipboard";
        snapshot = dataDir / MirrorSnapshot::fileName;
    }
    bool snapshotAppears() {
        return zent::testing::waitUntil([&] { return fs::exists(snapshot); }, deadline);
    }

    // Rows of every kind written behind the store's back, more than one slice of a read, with
    // capitals, Chinese, NULL texts and pinned rows. Time stamps are distinct: among equal
    // ones the statement's order is the plan's, which the planner picks.
    void fillHistory(int rows, unsigned seed, int maxPieces = 8) {
        open().reset();  // the folder and the schema
        auto db = openDatabase(dataDir / "clipboard.sqlite");
        std::mt19937 random(seed);
        const char* kinds[] = {"text", "files", "image"};
        zent::store::Transaction tx(db);
        for (int i = 0; i < rows; ++i) {
            std::string search = randomText(random, maxPieces);
            db.execute("INSERT INTO entries(kind, text, preview, search, pinned, ts) VALUES(?1, ?2, 'p', ?3, ?4, ?5)",
                       {std::string(kinds[random() % 3]), search, random() % 10 == 0 ? SQLValue() : SQLValue(search),
                        std::int64_t(random() % 8 == 0), std::int64_t(1'600'000'000'000 + i)});
        }
        tx.commit();
    }

    // Random searches of the store against the list statement; the number of rows compared.
    std::size_t expectAnswersAsTheStatement(ClipDB& store, unsigned seed) {
        auto db = openDatabase(dataDir / "clipboard.sqlite");
        std::mt19937 random(seed);
        std::size_t compared = 0;
        for (int q = 0; q < 100; ++q) {
            const ListFilter& filter = listFilters[random() % std::size(listFilters)];
            std::string term = random() % 6 == 0 ? std::string() : randomText(random, 2);
            std::string query = std::string(filter.prefix) + (filter.prefix[0] && !term.empty() ? " " : "") + term;
            ClipListParams params{query, 1 + static_cast<std::int64_t>(random() % 120), static_cast<std::int64_t>(random() % 40)};
            std::vector<std::int64_t> expected = statementPage(db, filter.condition, term, *params.limit, *params.offset);
            EXPECT_EQ(idsOf(store.list(params)), expected) << "query [" << query << "] " << *params.limit << " " << *params.offset;
            compared += expected.size();
        }
        return compared;
    }

    // A store that read the history from its rows and wrote the snapshot, then closed.
    void snapshotOfHistory(int rows) {
        fillHistory(rows, 5);
        auto store = open();
        ASSERT_GT(load(*store), 1);  // from the rows
        ASSERT_TRUE(snapshotAppears());
    }

    zent::EventLoop loop;  // outlives every store of the test
    TempDir root;
    fs::path dataDir = root / "a" / "clipboard";
    fs::path snapshot = dataDir / MirrorSnapshot::fileName;
    zent::ManualClock clock{1'700'000'000'000};
    std::vector<std::string> log;
};

TEST_F(MirrorSnapshotTest, ARestartReadsTheSnapshotInOnePartAndAnswersAsTheRows) {
    snapshotOfHistory(3000);
    EXPECT_EQ(modeOf(snapshot), 0600u);
    auto store = open();
    EXPECT_EQ(load(*store), 1);
    EXPECT_GT(expectAnswersAsTheStatement(*store, 1), 1500u);
    // The mirror read from the file takes changes as one read from the rows does: new and
    // repeated copies, pins, deletions (and the compaction they bring), recognised texts.
    std::mt19937 random(9);
    for (int i = 0; i < 400; ++i) {
        clock.advance(1);
        std::int64_t id = 1 + static_cast<std::int64_t>(random() % 3000);
        switch (random() % 5) {
        case 0: store->ingest(JSONValue::object({{"kind", "text"}, {"text", randomText(random, 6)}})); break;
        case 1: store->touch(id); break;
        case 2: store->setPinned(id, random() % 2 == 0); break;
        case 3: store->deleteEntry(id); break;
        case 4: store->setOCR(id, randomText(random, 5)); break;
        }
    }
    EXPECT_FALSE(fs::exists(snapshot));
    EXPECT_GT(expectAnswersAsTheStatement(*store, 2), 1500u);
}

// The mirror read from the file keeps its texts where the file has them: whatever comes after
// (texts added past the room the read reserved, deletions, the compaction they bring, the file
// gone or replaced) answers as the rows do.
TEST_F(MirrorSnapshotTest, AMirrorReadFromTheSnapshotAnswersAsTheRowsThroughLaterChanges) {
    struct Case {
        const char* name;
        std::function<void(ClipDB&, std::uint64_t arenaBytes)> change;
    };
    auto add = [this](ClipDB& store, int count, unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < count; ++i) {
            clock.advance(1);
            std::string text;
            while (text.size() < 700) text += randomText(random, 8);
            store.ingest(JSONValue::object({{"kind", "text"}, {"text", text}}));
        }
    };
    const Case cases[] = {
        {"texts added past the room reserved",
         [&](ClipDB& store, std::uint64_t arenaBytes) { add(store, static_cast<int>(3 * arenaBytes / 700) + 10, 21); }},
        {"entries deleted",
         [](ClipDB& store, std::uint64_t) {
             for (std::int64_t id = 1; id <= 1500; id += 37) store.deleteEntry(id);
         }},
        {"most deleted (compacted), then texts added",
         [&](ClipDB& store, std::uint64_t) {
             store.clearUnpinned();
             add(store, 40, 22);
         }},
        {"the file removed behind the store's back",
         [&](ClipDB&, std::uint64_t) { ASSERT_TRUE(fs::remove(snapshot)); }},
        {"the file written anew over it, then texts added",
         [&](ClipDB& store, std::uint64_t) {
             add(store, 5, 23);
             ASSERT_TRUE(snapshotAppears());
             add(store, 5, 24);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFolder(c.name);
        snapshotOfHistory(1500);
        clock.set(1'600'000'100'000);  // days after the rows, not years: the retention keeps them
        const std::uint64_t arenaBytes = fieldOf(fileBytes(snapshot), arenaBytesAt);
        auto store = open(std::chrono::milliseconds(20));
        ASSERT_EQ(load(*store), 1);
        c.change(*store, arenaBytes);
        EXPECT_GT(expectAnswersAsTheStatement(*store, 7), 200u);
    }
}

// A file of the previous format is no damage: the rows are read without a word in the log,
// and a file of this format takes its place.
TEST_F(MirrorSnapshotTest, AFileOfTheFormerFormatIsReadFromTheRowsAndWrittenAnew) {
    snapshotOfHistory(600);
    std::string bytes = fileBytes(snapshot);
    std::uint32_t former = MirrorSnapshot::formatVersion - 1;
    std::memcpy(bytes.data() + versionAt, &former, sizeof former);
    reseal(bytes);
    writeAll(snapshot, bytes);
    auto store = open();
    EXPECT_GT(load(*store), 1);  // from the rows
    ASSERT_TRUE(snapshotAppears());
    std::uint32_t version;
    std::memcpy(&version, fileBytes(snapshot).data() + versionAt, sizeof version);
    EXPECT_EQ(version, MirrorSnapshot::formatVersion);
    store.reset();
    store = open();
    EXPECT_EQ(load(*store), 1);
    EXPECT_GT(expectAnswersAsTheStatement(*store, 8), 300u);
}

TEST_F(MirrorSnapshotTest, ASnapshotMadeStaleByAnotherWriterIsNotUsed) {
    struct Case {
        const char* name;
        const char* statement;
        bool stale;
    };
    // Another connection (another program, an older build, the sqlite3 tool) changes the file
    // while the backend is not running. A new thumbnail changes nothing a search reads.
    const Case cases[] = {
        {"insert", "INSERT INTO entries(kind, text, preview, search, pinned, ts) VALUES('text', 'x', 'p', 'ka outside', 1, 1)", true},
        {"update", "UPDATE entries SET search = 'ka outside', pinned = 1, ts = 2000000000000 WHERE id = 500", true},
        {"delete", "DELETE FROM entries WHERE id IN (SELECT id FROM entries WHERE search LIKE '%ka%' ORDER BY pinned DESC, ts DESC LIMIT 5)", true},
        {"thumbnail", "UPDATE entries SET thumb = '/t.png' WHERE id = 10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFolder(c.name);
        snapshotOfHistory(600);
        std::vector<std::int64_t> before;
        {
            auto db = openDatabase(dataDir / "clipboard.sqlite");
            before = statementPage(db, "", "ka", 80, 0);
            ASSERT_TRUE(db.execute(c.statement));
            ASSERT_GT(db.changes(), 0);
        }
        auto store = open();
        EXPECT_EQ(load(*store) > 1, c.stale);  // a stale snapshot is not read: the rows are
        // The answers include the change.
        auto db = openDatabase(dataDir / "clipboard.sqlite");
        std::vector<std::int64_t> expected = statementPage(db, "", "ka", 80, 0);
        EXPECT_EQ(expected != before, c.stale);
        EXPECT_EQ(idsOf(store->list({"ka", 80, 0})), expected);
        EXPECT_GT(expectAnswersAsTheStatement(*store, 3), 300u);
    }
}

TEST_F(MirrorSnapshotTest, ADamagedSnapshotIsRefusedRemovedAndTheRowsRead) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::string reason;
    };
    const Case cases[] = {
        {"cut short", [](std::string& file) { file.resize(file.size() / 2); }, "大小与文件不符"},
        {"header only", [](std::string& file) { file.resize(MirrorSnapshot::headerBytes); }, "大小与文件不符"},
        {"a byte of the texts flipped", [](std::string& file) { file[file.size() - 100] ^= 0x20; }, "校验和不符"},
        {"a byte of an entry flipped", [](std::string& file) { file[MirrorSnapshot::headerBytes + 32 * 7 + 17] ^= 1; }, "校验和不符"},
        {"a byte of the padding before the texts flipped",
         [](std::string& file) { file[file.size() - fieldOf(file, arenaBytesAt) - 1] ^= 1; }, "校验和不符"},
        {"a later format version",
         [](std::string& file) {
             std::uint32_t version = MirrorSnapshot::formatVersion + 1;
             std::memcpy(file.data() + versionAt, &version, sizeof version);
         },
         "格式版本 " + std::to_string(MirrorSnapshot::formatVersion + 1) + " 不符"},
        // Files whose checksum matches (made by hand) but whose layout is wrong.
        {"an entry past the texts",
         [](std::string& file) {
             std::uint64_t packed;
             char* entry = file.data() + MirrorSnapshot::headerBytes + 32 * 3;
             std::memcpy(&packed, entry + 16, 8);
             packed |= (std::uint64_t(1) << 40) - 4;  // the largest offsets
             std::memcpy(entry + 16, &packed, 8);
             reseal(file);
         },
         "条目越出文本区"},
        {"an entry with a flag no field holds",
         [](std::string& file) {
             char* entry = file.data() + MirrorSnapshot::headerBytes + 32 * 5;
             entry[23] |= 0x10;  // bit 60 of the packed word
             reseal(file);
         },
         "条目越出文本区"},
        {"two entries swapped",
         [](std::string& file) {
             char* entries = file.data() + MirrorSnapshot::headerBytes;
             std::swap_ranges(entries + 32 * 2, entries + 32 * 3, entries + 32 * 9);
             reseal(file);
         },
         "条目次序错乱"},
        {"the texts off their page boundary",
         [](std::string& file) {
             file.insert(file.size() - fieldOf(file, arenaBytesAt), 8, '\0');
             reseal(file);
         },
         "大小与文件不符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFolder(c.name);
        snapshotOfHistory(600);
        std::string bytes = fileBytes(snapshot);
        c.damage(bytes);
        writeAll(snapshot, bytes);
        auto store = open();
        EXPECT_GT(load(*store), 1);  // from the rows
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "搜索快照已损坏,已删除:" + c.reason);
        log.clear();
        // The damaged file is gone; the read from the rows wrote a sound one in its place.
        ASSERT_TRUE(snapshotAppears());
        EXPECT_GT(expectAnswersAsTheStatement(*store, 4), 300u);
        store.reset();
        EXPECT_EQ(load(*open()), 1);
    }
}

// Texts of several megabytes are summed a piece at a time, on threads of their own as the file
// is read: the sum read is the one written, and a byte changed in any piece is still found.
TEST_F(MirrorSnapshotTest, TextsInSeveralPiecesAreSummedAsWrittenAndADamagedPieceIsRefused) {
    fillHistory(3000, 9, 1000);
    {
        auto store = open();
        ASSERT_GT(load(*store), 1);  // from the rows
        ASSERT_TRUE(snapshotAppears());
    }
    const std::uint64_t arenaBytes = fieldOf(fileBytes(snapshot), arenaBytesAt);
    ASSERT_GT(arenaBytes, 3 * hashPieceBytes);
    {
        auto store = open();
        EXPECT_EQ(load(*store), 1);  // from the snapshot
        EXPECT_GT(expectAnswersAsTheStatement(*store, 10), 1000u);
    }
    for (std::uint64_t intoTexts : {std::uint64_t(5), hashPieceBytes + 1, 2 * hashPieceBytes + 77, arenaBytes - 1}) {
        SCOPED_TRACE(intoTexts);
        std::string bytes = fileBytes(snapshot);
        bytes[bytes.size() - arenaBytes + intoTexts] ^= 0x04;
        writeAll(snapshot, bytes);
        auto store = open();
        EXPECT_GT(load(*store), 1);  // from the rows
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "搜索快照已损坏,已删除:校验和不符");
        log.clear();
        ASSERT_TRUE(snapshotAppears());
    }
}

TEST_F(MirrorSnapshotTest, ADeletedTextIsInNoFileOfTheFolderOnceTheDeleteReturns) {
    struct Case {
        const char* name;
        std::function<void(ClipDB&, std::int64_t secret)> remove;
    };
    const Case cases[] = {
        {"deleted", [](ClipDB& store, std::int64_t secret) { store.deleteEntry(secret); }},
        {"history cleared", [](ClipDB& store, std::int64_t) { store.clearUnpinned(); }},
        {"all purged", [](ClipDB& store, std::int64_t) { store.purge("all"); }},
        {"past the retention",
         [this](ClipDB& store, std::int64_t) {
             clock.advance(std::int64_t{400} * 24 * 3600 * 1000);
             store.replaceSettings(JSONValue::object(
                 {{"moduleSettings", JSONValue::object({{"clipboard", JSONValue::object({{"retentionDays", 7}})}})}}));
             store.prune();
         }},
    };
    const std::string secret = "correct horse battery staple 7731";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFolder(c.name);
        fillHistory(300, 6);
        auto store = open();
        store->ingest(JSONValue::object({{"kind", "text"}, {"text", secret}}));
        std::int64_t id = store->lastRowID();
        store.reset();
        store = open();
        load(*store);
        ASSERT_TRUE(snapshotAppears());
        ASSERT_NE(fileBytes(snapshot).find(secret), std::string::npos);  // the grep below can see it
        c.remove(*store, id);
        // SQLite's own files keep freed pages until they are used again: they are the
        // database's business. Every other file of the folder is this store's.
        for (const auto& entry : fs::recursive_directory_iterator(dataDir)) {
            std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.rfind("clipboard.sqlite", 0) == 0) continue;
            EXPECT_EQ(fileBytes(entry.path()).find(secret), std::string::npos) << entry.path();
        }
        EXPECT_TRUE(idsOf(store->list({"horse", 10, 0})).empty());
    }
}

TEST_F(MirrorSnapshotTest, TheSnapshotComesBackAfterAQuietSpellAndShowsTheChanges) {
    fillHistory(600, 8);
    auto store = open(std::chrono::milliseconds(50));
    EXPECT_GT(load(*store), 1);
    ASSERT_TRUE(snapshotAppears());  // after the read of the rows
    clock.advance(10);
    store->ingest(JSONValue::object({{"kind", "text"}, {"text", "written after the snapshot"}}));
    EXPECT_FALSE(fs::exists(snapshot));  // gone with the change
    ASSERT_TRUE(snapshotAppears());      // back once the history was quiet
    store.reset();
    store = open();
    EXPECT_EQ(load(*store), 1);
    ASSERT_EQ(idsOf(store->list({"written after", 10, 0})).size(), 1u);
    EXPECT_GT(expectAnswersAsTheStatement(*store, 6), 300u);
}

TEST_F(MirrorSnapshotTest, ChangesWaitingForTheirQuietSpellAreInTheSnapshotWrittenAtTheEnd) {
    snapshotOfHistory(600);
    auto store = open();  // an hour of quiet before a snapshot
    EXPECT_EQ(load(*store), 1);
    clock.advance(10);
    store->ingest(JSONValue::object({{"kind", "text"}, {"text", "copied just before the end"}}));
    EXPECT_FALSE(fs::exists(snapshot));
    store->writeSnapshotBeforeExit();
    EXPECT_TRUE(fs::exists(snapshot));
    store.reset();
    store = open();
    EXPECT_EQ(load(*store), 1);
    ASSERT_EQ(idsOf(store->list({"just before the end", 10, 0})).size(), 1u);
    EXPECT_GT(expectAnswersAsTheStatement(*store, 9), 300u);
}

}  // namespace
