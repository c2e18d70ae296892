// The search mirror read in the background: searches answered while it loads (from the part
// read and SQLite) equal those answered from it afterwards, a slow read keeps no search waiting
// for its end, changes made during the load are neither lost nor doubled, and its arena gives
// every text back byte for byte.
#include "TestSupport.h"

#include "clipboard/Core/ClipDB.h"
#include "clipboard/Core/LargePages.h"
#include "clipboard/Core/SearchMirror.h"
#include "clipboard/Core/TextArena.h"
#include "ZentTesting/WaitUntil.h"

#include "ZentTesting/ProcessLocks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;
using zent::JSONValue;
using zent::store::SQLValue;

namespace {

struct Query {
    const char* text;
    std::int64_t limit;
    std::int64_t offset;
};
// Plain, case-folded, CJK, non-ASCII letters (compared byte for byte), the filters, paging.
const Query queries[] = {
    {"", 50, 0},        {"", 4, 3},           {"hello", 50, 0},      {"HeLLo", 50, 0},   {"hello", 2, 1},
    {"剪贴", 50, 0},    {"贴板", 1, 1},       {"É", 50, 0},          {"é", 50, 0},       {"/url", 50, 0},
    {"/URL http", 50, 0}, {"/pic", 50, 0},    {"/pic 图", 50, 0},    {"nothing at all", 50, 0}, {"ß", 50, 0},
};

std::vector<std::vector<std::int64_t>> answers(ClipDB& store) {
    std::vector<std::vector<std::int64_t>> all;
    for (const Query& query : queries) {
        std::vector<std::int64_t> ids;
        for (const ClipEntry& entry : store.list({query.text, query.limit, query.offset})) ids.push_back(entry.id);
        all.push_back(ids);
    }
    return all;
}

// Holds the loader inside its read of the file until released.
class LoadGate {
public:
    void arrive() {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    bool waitArrived() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return arrived_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool released_ = false;
};

JSONValue text(const std::string& text) {
    return JSONValue::object({{"kind", "text"}, {"text", text}});
}

class MirrorLoad : public ::testing::Test {
protected:
    void SetUp() override {
        store.emplace(dataDir, JSONValue(), clock, [this](std::string_view line) { log.emplace_back(line); });
        db.emplace(dataDir / "clipboard.sqlite", [](std::string_view line) { ADD_FAILURE() << line; });
        const char* texts[] = {"Hello world",  "hello again",        "剪贴板历史",          "今天的剪贴",
                               "Éclair café",  "https://example.org", "see http://a.b/HELLO", "Straße",
                               "plain words",  "HELLO 剪贴 é"};
        for (const char* t : texts) {
            clock.advance(5);
            store->ingest(text(t));
        }
        // Images come with files; their rows are enough here, one with a recognised text.
        for (const char* search : {"图 剪贴", ""}) {
            clock.advance(5);
            db->execute("INSERT INTO entries(kind, path, preview, search, pinned, ts) VALUES('image', '/nowhere.png', 'p', ?1, 0, ?2)",
                        {search[0] ? SQLValue(std::string(search)) : SQLValue(), clock.nowMs()});
        }
        store->setPinned(3, true);
        store->setPinned(7, true);
    }
    void TearDown() override {
        gate.release();
        EXPECT_TRUE(log.empty()) << log.front();
    }
    // Starts a load that stops inside its read until the gate opens.
    void startHeldLoad() {
        store->onMirrorLoadStep([this] { gate.arrive(); });
        store->waitForMirrorProgressAtMost(std::chrono::milliseconds(0));  // no waiting on the held read
        store->loadMirrorInBackground();
        ASSERT_TRUE(gate.waitArrived());
        ASSERT_FALSE(store->mirrorReady());
    }
    void finishLoad() {
        gate.release();
        ASSERT_TRUE(zent::testing::waitUntil([&] { return store->mirrorReady(); }));
    }

    TempDir root;
    fs::path dataDir = root / "a" / "clipboard";
    zent::ManualClock clock{1'700'000'000'000};
    std::vector<std::string> log;
    std::optional<ClipDB> store;
    std::optional<zent::store::Database> db;
    LoadGate gate;
};

TEST_F(MirrorLoad, SearchesWhileLoadingEqualThoseAfterWithChangesMadeMeanwhile) {
    startHeldLoad();
    // Changes through the store after the loader has read the rows: new copies, a repeated copy
    // moving to the top, deletions, pinning and unpinning, a recognised text.
    clock.advance(5);
    store->ingest(text("hello from the middle of the load"));
    clock.advance(5);
    store->ingest(text("剪贴 newly"));
    clock.advance(5);
    store->ingest(text("plain words"));
    store->deleteEntry(2);
    store->deleteEntry(5);
    store->setPinned(3, false);
    store->setPinned(8, true);
    store->setOCR(11, "Hello 图");
    auto whileLoading = answers(*store);
    ASSERT_FALSE(store->mirrorReady());

    finishLoad();
    auto afterwards = answers(*store);
    for (std::size_t i = 0; i < std::size(queries); ++i)
        EXPECT_EQ(afterwards[i], whileLoading[i]) << "query [" << queries[i].text << "] limit " << queries[i].limit
                                                  << " offset " << queries[i].offset;
    // The table is not a set of empty pages: the changed rows are among the answers.
    EXPECT_EQ(whileLoading[2].size(), 5u);   // hello: 1, 10, 7 (its link), the new one, the recognised image
    EXPECT_EQ(whileLoading[5].size(), 4u);   // 剪贴: 3 and 4 and 10 and the new one (the image's was replaced)
    EXPECT_EQ(whileLoading[0].front(), 8);   // pinned during the load
    EXPECT_EQ(whileLoading[0].size(), 12u);  // 12 rows, 2 new, 2 deleted, one repeat moved
}

TEST_F(MirrorLoad, TheNewestPageIsNotKeptWaitingForTheRestOfTheLoad) {
    // Opening the history lists its newest entries, which SQLite reads off the index as fast
    // as the mirror: that page never waits for the read, however long it takes.
    store->onMirrorLoadStep([this] { gate.arrive(); });
    store->waitForMirrorProgressAtMost(std::chrono::hours(1));
    store->loadMirrorInBackground();
    ASSERT_TRUE(gate.waitArrived());  // every row read, more than the part can page below
    std::vector<std::int64_t> expected;
    for (const auto& row : db->query(ClipDB::listStatement(""), {std::string(), std::int64_t{50}, std::int64_t{0}}))
        expected.push_back(zent::store::integerOf(row[0]).value_or(0));
    auto newest = std::async(std::launch::async, [this] { return idsOf(store->list({"", 50, 0})); });
    bool answered = newest.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    gate.release();  // lets a waiting search finish either way
    ASSERT_TRUE(answered);
    EXPECT_EQ(newest.get(), expected);
    EXPECT_EQ(expected.size(), 12u);
}

TEST_F(MirrorLoad, AWriteByAnotherConnectionDuringTheLoadIsNotMissed) {
    startHeldLoad();
    clock.advance(5);
    db->execute("INSERT INTO entries(kind, text, preview, search, pinned, ts) VALUES('text', 'x', 'p', 'hello elsewhere', 0, ?1)",
                {clock.nowMs()});
    std::int64_t outside = db->lastInsertRowId();
    finishLoad();
    auto statement = [&] {
        std::vector<std::int64_t> ids;
        for (const auto& row : db->query(ClipDB::listStatement(""), {std::string("hello"), std::int64_t{50}, std::int64_t{0}}))
            ids.push_back(zent::store::integerOf(row[0]).value_or(0));
        return ids;
    };
    auto listed = [&] {
        std::vector<std::int64_t> ids;
        for (const ClipEntry& entry : store->list({"hello", 50, 0})) ids.push_back(entry.id);
        return ids;
    };
    std::vector<std::int64_t> expected = statement();
    ASSERT_NE(std::find(expected.begin(), expected.end(), outside), expected.end());
    EXPECT_EQ(listed(), expected);
    // The mirror read afresh answers the same.
    store->onMirrorLoadStep({});
    ASSERT_TRUE(zent::testing::waitUntil([&] { return store->mirrorReady(); }));
    EXPECT_EQ(listed(), expected);
}

TEST_F(MirrorLoad, WorkThatCanWaitStaysOutOfTheWayOfTheLoadAndOfTheSearchesAfterIt) {
    // The start's upkeep reads the whole history on a connection of its own and holds the
    // store's lock for milliseconds: run beside the first searches it held their answers up.
    // A machine that stalls this thread for most of a second has seen those moments pass, and
    // the checks of them are left out.
    const auto opened = std::chrono::steady_clock::now();
    auto soon = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::steady_clock::now() - since < std::chrono::milliseconds(500);
    };
    startHeldLoad();
    EXPECT_FALSE(store->waitWhileMirrorLoadsOrSearchesGoOn(std::chrono::milliseconds(0)));
    finishLoad();
    // Just opened: the first searches may be on their way.
    bool waitedOut = !store->waitWhileMirrorLoadsOrSearchesGoOn(std::chrono::milliseconds(0));
    if (soon(opened)) {
        EXPECT_TRUE(waitedOut);
    }
    EXPECT_TRUE(store->waitWhileMirrorLoadsOrSearchesGoOn(std::chrono::seconds(60)));

    const auto searched = std::chrono::steady_clock::now();
    store->list({"hello", 50, 0});
    waitedOut = !store->waitWhileMirrorLoadsOrSearchesGoOn(std::chrono::milliseconds(0));
    if (soon(searched)) {
        EXPECT_TRUE(waitedOut);
    }
    // Once no search came for a while, the wait ends by itself.
    EXPECT_TRUE(store->waitWhileMirrorLoadsOrSearchesGoOn(std::chrono::seconds(60)));
}

TEST(SearchMirrorArena, KeepsEveryTextExactlyThroughChangesAndCompaction) {
    // Multi-byte texts, capitals before and after them, NUL-free and with a NUL, empty, NULL.
    std::vector<std::optional<std::string>> texts = {
        "剪贴板历史记录",      "Éclair CAFÉ ß",       "emoji 😀 and ZWJ 👩‍💻", "MiXeD 大小写 Text",
        "",                    std::nullopt,          std::string("before\0after", 12), "combining e\u0301 e\u0301",
        "https://Example.org", std::string(3000, 'Q') + "长",
    };
    SearchMirror mirror;
    std::vector<SearchMirror::Row> rows;
    for (std::size_t i = 0; i < 300; ++i)
        rows.push_back({static_cast<std::int64_t>(i + 1), i % 7 == 0, static_cast<std::int64_t>(1000 + i), i % 5 ? "text" : "image",
                        texts[i % texts.size()]});
    mirror.rebuild(rows);
    auto expectExact = [&](std::size_t from) {
        for (std::size_t i = from; i < rows.size(); ++i) {
            auto found = mirror.find(rows[i].id);
            ASSERT_TRUE(found) << rows[i].id;
            EXPECT_EQ(found->search, rows[i].search) << rows[i].id;
            EXPECT_EQ(found->kind, rows[i].kind);
            EXPECT_EQ(found->pinned, rows[i].pinned);
            EXPECT_EQ(found->ts, rows[i].ts);
        }
    };
    expectExact(0);
    // Dropping most rows leaves the arena mostly unused: it is rewritten, and what stays must
    // still read the same.
    for (std::size_t i = 0; i < 250; ++i) mirror.erase(rows[i].id);
    ASSERT_EQ(mirror.size(), 50u);
    expectExact(250);
    for (std::size_t i = 250; i < rows.size(); i += 3) {
        rows[i].search = "重写 " + rows[i].search.value_or("NULL");
        mirror.put(rows[i]);
    }
    expectExact(250);
    // Searches read the folded texts: capitals fold, other letters do not, a NUL ends the text.
    auto count = [&](std::string_view term) { return mirror.page(SearchMirror::Filter::none, term, 1000, 0).size(); };
    std::size_t caps = 0, after = 0;
    for (std::size_t i = 250; i < rows.size(); ++i) {
        const std::string& s = rows[i].search.value_or("");
        caps += s.find("MiXeD") != std::string::npos;
        after += s.find("after") != std::string::npos;
    }
    ASSERT_GT(caps, 0u);
    EXPECT_EQ(count("mixed 大小写 text"), caps);
    EXPECT_EQ(count("after"), 0u);  // it lies in the arena, past the NUL
    EXPECT_GT(after, 0u);
    EXPECT_EQ(count("before"), after);
}

TEST(SearchMirrorArena, CapitalsFoldWhereverTheyStand) {
    // Capitals at every place of long texts, beside multi-byte letters whose bytes look like
    // capitals with their high bit cleared (Ç, ǅ): the capital folds, the others stay.
    std::vector<SearchMirror::Row> rows;
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < 40; ++at) {
        std::string text;
        for (std::size_t i = 0; i < 40; ++i) text += i == at ? "Q" : (i % 3 == 0 ? "Ç" : i % 3 == 1 ? "ǅ" : "x");
        texts.push_back(text);
        rows.push_back({static_cast<std::int64_t>(at + 1), false, static_cast<std::int64_t>(1000 - at), "text", text});
    }
    rows.push_back({100, false, 1, "text", std::string("Ç ǅ ") + "\xC1\xDA"});  // lead bytes alone
    SearchMirror mirror;
    mirror.rebuild(rows);
    for (std::size_t at = 0; at < 40; ++at) {
        std::size_t capital = texts[at].find('Q');
        std::string term = texts[at].substr(capital == 0 ? 0 : capital - 1, 4);
        for (char& c : term) c = c == 'Q' ? 'q' : c;
        std::vector<std::int64_t> expected;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string folded = texts[i];
            for (char& c : folded) c = c == 'Q' ? 'q' : c;
            if (folded.find(term) != std::string::npos) expected.push_back(static_cast<std::int64_t>(i + 1));
        }
        EXPECT_EQ(mirror.page(SearchMirror::Filter::none, term, 100, 0), expected) << "capital at " << at;
        EXPECT_EQ(mirror.find(static_cast<std::int64_t>(at + 1))->search, texts[at]);
    }
    EXPECT_EQ(mirror.page(SearchMirror::Filter::none, "ç", 100, 0), std::vector<std::int64_t>{});
    EXPECT_EQ(mirror.page(SearchMirror::Filter::none, "\xC1\xDA", 100, 0), std::vector<std::int64_t>{100});
}

TEST(SearchMirrorArena, TextArenaKeepsItsBytesThroughGrowthAndShrinking) {
    TextArena arena;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 17), static_cast<char>('a' + i % 26));
        EXPECT_EQ(arena.append(piece), expected.size());
        expected += piece;
        if (i % 1000 == 999) arena.shrinkToFit();
    }
    // Large appends (a part of the mirror's read) have their pages mapped in ahead.
    for (std::size_t size : {std::size_t(64 * 1024), std::size_t(300'001)}) {
        std::string piece(size, 'p');
        piece.back() = 'q';
        EXPECT_EQ(arena.append(piece), expected.size());
        expected += piece;
    }
    EXPECT_EQ(arena.view(), expected);
    TextArena moved = std::move(arena);
    EXPECT_EQ(moved.view(), expected);
    EXPECT_EQ(arena.size(), 0u);
    EXPECT_EQ(arena.view(), "");
    moved.clear();
    moved.shrinkToFit();
    EXPECT_EQ(moved.capacity(), 0u);  // every page given back
    EXPECT_EQ(moved.append("again"), 0u);
    EXPECT_EQ(moved.view(), "again");
}

// A fill in bulk (the mirror's read) asks for large pages: once its room reaches a large page,
// the arena lies on a large page boundary, and keeps its bytes as it moves and grows there,
// and after it turns back to small pages. Whether the kernel grants large pages is its own
// setting; the bytes and the boundary are the arena's.
TEST(SearchMirrorArena, ABulkFillOnLargePagesKeepsItsBytesOnALargePageBoundary) {
    auto onBoundary = [](const TextArena& arena) { return reinterpret_cast<std::uintptr_t>(arena.data()) % largePageBytes == 0; };
    TextArena arena;
    arena.useLargePages(true);
    std::string expected;
    for (int i = 0; expected.size() < 5 * largePageBytes; ++i) {
        std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 5000), static_cast<char>('a' + i % 26));
        EXPECT_EQ(arena.append(piece), expected.size());
        expected += piece;
        if (arena.capacity() >= largePageBytes) {
            ASSERT_TRUE(onBoundary(arena)) << arena.capacity();
        }
    }
    EXPECT_EQ(arena.view(), expected);
    arena.shrinkToFit();
    arena.useLargePages(false);
    for (int i = 0; i < 200; ++i) {
        std::string piece(10'000 + static_cast<std::size_t>(i), static_cast<char>('A' + i % 26));
        EXPECT_EQ(arena.append(piece), expected.size());
        expected += piece;
    }
    EXPECT_EQ(arena.view(), expected);
    TextArena moved = std::move(arena);
    EXPECT_EQ(moved.view(), expected);

    // The items beside the texts: a vector of a mebibyte or more gets a mapping of its own.
    std::vector<std::uint64_t, BulkAllocator<std::uint64_t>> items;
    for (std::uint64_t i = 0; i < 600'000; ++i) {
        items.push_back(i * 7);
        if (items.capacity() * sizeof(std::uint64_t) >= BulkAllocator<std::uint64_t>::largeFrom) {
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(items.data()) % largePageBytes, 0u) << items.capacity();
        }
    }
    items.shrink_to_fit();
    for (std::uint64_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i], i * 7);
}

// An arena whose first bytes are pages of a file (the snapshot's texts): appends go on after
// them, into the file's last page and past the room reserved, the file itself never changes,
// and shrinking, growing again and giving everything back work wherever the bytes lie.
TEST(SearchMirrorArena, AnArenaAdoptedFromAFileKeepsItsBytesThroughEveryChange) {
    const std::size_t page = TextArena::pageBytes();
    TempDir dir;
    const std::filesystem::path file = dir / "texts";
    std::string texts(3 * page + 100, '\0');
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = static_cast<char>('a' + i * 7 % 26);
    const std::string contents = std::string(page, 'h') + texts;  // the texts start a page in
    std::ofstream(file, std::ios::binary) << contents;
    auto adopted = [&] {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        TextArena arena = TextArena::adopt(fd, page, texts.size());
        ::close(fd);
        return arena;
    };
    auto fileNow = [&] {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    const std::string more(page / 2 + 3, 'M');

    struct Case {
        const char* name;
        std::function<void(TextArena&, std::string& expected)> change;
    };
    const Case cases[] = {
        {"appended into its last page", [&](TextArena& arena, std::string& expected) {
             EXPECT_EQ(arena.append("tail"), expected.size());
             expected += "tail";
         }},
        {"appended past the room reserved", [&](TextArena& arena, std::string& expected) {
             const std::size_t room = arena.capacity();
             while (arena.capacity() == room) {
                 EXPECT_EQ(arena.append(more), expected.size());
                 expected += more;
             }
         }},
        {"shrunk to its bytes, then appended to", [&](TextArena& arena, std::string& expected) {
             arena.shrinkToFit();
             EXPECT_EQ(arena.capacity(), 4 * page);
             for (int i = 0; i < 8; ++i) {
                 arena.append(more);
                 expected += more;
             }
         }},
        // Shrunk to the file's first page: growing again must not stretch the file's mapping
        // past the file's end.
        {"cleared, shrunk inside the file's pages, then grown", [&](TextArena& arena, std::string& expected) {
             arena.clear();
             expected = "x";
             arena.append(expected);
             arena.shrinkToFit();
             EXPECT_EQ(arena.capacity(), page);
             for (int i = 0; i < 12; ++i) {
                 arena.append(more);
                 expected += more;
             }
         }},
        {"moved", [&](TextArena& arena, std::string&) {
             TextArena moved = std::move(arena);
             arena = std::move(moved);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextArena arena = adopted();
        EXPECT_EQ(arena.view(), texts);
        EXPECT_GE(arena.capacity(), 2 * 4 * page);
        std::string expected = texts;
        c.change(arena, expected);
        EXPECT_EQ(arena.view(), expected);
        EXPECT_EQ(fileNow(), contents);  // the writes stayed in the process
        arena.clear();
        arena.shrinkToFit();
        EXPECT_EQ(arena.capacity(), 0u);  // every page given back
        EXPECT_EQ(arena.append("again"), 0u);
        EXPECT_EQ(arena.view(), "again");
    }
    // The file may go while its pages are the arena's.
    TextArena arena = adopted();
    std::filesystem::remove(file);
    EXPECT_EQ(arena.view(), texts);
    arena.append(more);
    EXPECT_EQ(arena.view(), texts + more);
}

TEST(SearchMirrorArena, RareAndCommonTermsPageAsABruteForceSearch) {
    // Pages filled at once, late or never, deep offsets: the same pages as testing every row
    // in list order.
    const char* texts[] = {"ka ka LO", "ka mi", "KA", "lo 剪贴", "剪贴板", "x", "http://KA.example"};
    std::vector<SearchMirror::Row> rows;
    for (std::int64_t i = 0; i < 3000; ++i) rows.push_back({i + 1, i % 9 == 0, 9000 - i * 3 % 2999, "text", std::string(texts[i % 7])});
    SearchMirror mirror;
    mirror.rebuild(rows);
    std::vector<SearchMirror::Row> ordered = rows;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.ts != b.ts) return a.ts > b.ts;
        if (*a.search != *b.search) return *a.search < *b.search;
        return a.id < b.id;
    });
    for (const char* term : {"ka", "lo", "剪贴", "x", "ka.e", "mi", "nothing"})
        for (auto [limit, offset] : {std::pair<std::int64_t, std::int64_t>{1, 0}, {7, 3}, {200, 100}, {2000, 0}, {5000, 1990}}) {
            std::vector<std::int64_t> expected;
            for (const auto& row : ordered) {
                std::string folded = *row.search;
                for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                if (folded.find(term) != std::string::npos) expected.push_back(row.id);
            }
            expected.erase(expected.begin(), expected.begin() + std::min<std::int64_t>(offset, expected.size()));
            if (static_cast<std::int64_t>(expected.size()) > limit) expected.resize(limit);
            EXPECT_EQ(mirror.page(SearchMirror::Filter::none, term, limit, offset), expected) << term << " " << limit << " " << offset;
        }
}

using zent::testing::locksHeldOn;

TEST(MirrorLoadSlices, TheLoadersConnectionLeavesTheStoresLocksInPlace) {
    // Closing any descriptor of a file drops every lock the process holds on it: a second
    // connection that opened and closed the file beside SQLite would leave the store's
    // connection unprotected against other processes' checkpoints (reads come up short).
    // No other connection here: opening one the usual way would drop the locks itself.
    TempDir root;
    fs::path dataDir = root / "a" / "clipboard";
    zent::ManualClock clock(1'700'000'000'000);
    std::vector<std::string> log;
    ClipDB store(dataDir, JSONValue(), clock, [&](std::string_view line) { log.emplace_back(line); });
    store.ingest(text("hello"));
    fs::path shm = dataDir / "clipboard.sqlite-shm";
    auto before = locksHeldOn(shm);
    if (!before) GTEST_SKIP() << "the kernel's lock list cannot be read here";
    ASSERT_GT(*before, 0);
    LoadGate gate;
    store.onMirrorLoadStep([&] { gate.arrive(); });
    store.loadMirrorInBackground();
    ASSERT_TRUE(gate.waitArrived());  // the loader's connection is open and reading
    // The store's own connection takes a read lock for a moment while it reads (the snapshot's
    // pass does once the mirror is in): the count comes back to what it was. Dropped locks never
    // come back.
    auto lockedAsBefore = [&] { return zent::testing::waitUntil([&] { return locksHeldOn(shm) == before; }); };
    EXPECT_TRUE(lockedAsBefore()) << *locksHeldOn(shm) << " locks, " << *before << " before";
    gate.release();
    ASSERT_TRUE(zent::testing::waitUntil([&] { return store.mirrorReady(); }));
    EXPECT_TRUE(lockedAsBefore()) << *locksHeldOn(shm) << " locks, " << *before << " before";
    EXPECT_EQ(idsOf(store.list({"hello", 10, 0})), std::vector<std::int64_t>{1});
    EXPECT_TRUE(log.empty()) << log.front();
}

// More rows than one slice of the mirror's read, so that a held loader stops with part of them
// in: at every tenth row pinned, amid the pinned ones; at every hundredth, amid three unpinned
// rows of one time stamp.
void fillSlicedHistory(zent::store::Database& db, int pinnedEvery = 10) {
    // The newest hold "fresh", the oldest "stale"; "ka" runs through all; some carry links;
    // three at a time share a time stamp.
    zent::store::Transaction tx(db);
    for (int i = 0; i < 3500; ++i) {
        std::string search = (i < 3000 ? "stale " : "fresh ") + std::string(i % 3 ? "ka " : "lo ") + std::to_string(i) +
                             (i % 13 == 0 ? " https://x.org/" : "");
        db.execute("INSERT INTO entries(kind, text, preview, search, pinned, ts) VALUES(?1, ?2, 'p', ?2, ?3, ?4)",
                   {std::string(i % 7 ? "text" : "image"), i % 11 ? SQLValue(search) : SQLValue(),
                    std::int64_t(i % pinnedEvery == 0), std::int64_t(1'600'000'000'000 + i / 3)});
    }
    tx.commit();
}

std::vector<std::int64_t> statementIDs(zent::store::Database& db, std::string_view condition, const std::string& term,
                                       std::int64_t limit, std::int64_t offset) {
    std::vector<std::int64_t> ids;
    for (const auto& row : db.query(ClipDB::listStatement(condition), {term, limit, offset}))
        ids.push_back(zent::store::integerOf(row[0]).value_or(0));
    return ids;
}

// Searches while the loader is held after its first part, and again once it is done, against
// the list statement.
void compareWhileLoading(ClipDB& store, zent::store::Database& db) {
    struct Query {
        const char* term;
        const char* condition;
        std::int64_t limit;
        std::int64_t offset;
    };
    // Pages the part read settles (newest, common), ones it cannot (oldest, misses, deep
    // offsets), and ones that begin in the part read and end past it.
    const char* const image = " AND kind='image'";
    const char* const link = " AND kind='text' AND (search LIKE '%http%' OR search LIKE '%://%')";
    const Query queries[] = {
        {"", "", 80, 0},          {"fresh", "", 80, 0},        {"ka", "", 200, 0},   {"ka", "", 50, 600},
        {"fresh", "", 500, 400},  {"stale", "", 80, 0},        {"lo 3", "", 80, 0},  {"nothing", "", 80, 0},
        {"", image, 80, 0},       {"ka", image, 500, 0},       {"", "", 500, 2900},  {"ka", "", 100, 120},
        {"", link, 80, 0},        {"stale", link, 30, 40},     {"lo 349", "", 500, 0}, {"", image, 7, 45},
    };
    auto expected = [&](const Query& q) { return statementIDs(db, q.condition, q.term, q.limit, q.offset); };
    auto listed = [&](const Query& q) {
        std::string query = std::string(q.condition == image ? "/pic " : q.condition == link ? "/url " : "") + q.term;
        return idsOf(store.list({query, q.limit, q.offset}));
    };

    LoadGate gate;
    store.onMirrorLoadStep([&] { gate.arrive(); });
    store.waitForMirrorProgressAtMost(std::chrono::milliseconds(0));  // SQLite reads on at once where the part read stops
    store.loadMirrorInBackground();
    ASSERT_TRUE(gate.waitArrived());
    ASSERT_FALSE(store.mirrorReady());
    std::size_t compared = 0;
    for (const Query& q : queries) {
        auto answer = expected(q);
        EXPECT_EQ(listed(q), answer) << "while loading: [" << q.term << q.condition << "] " << q.limit << " " << q.offset;
        compared += answer.size();
    }
    EXPECT_GT(compared, 1500u);
    gate.release();
    ASSERT_TRUE(zent::testing::waitUntil([&] { return store.mirrorReady(); }));
    for (const Query& q : queries)
        EXPECT_EQ(listed(q), expected(q)) << "loaded: [" << q.term << q.condition << "] " << q.limit << " " << q.offset;
}

TEST(MirrorLoadSlices, SearchesDuringTheLoadAnswerAsTheListStatement) {
    for (int pinnedEvery : {10, 100}) {
        SCOPED_TRACE("pinned every " + std::to_string(pinnedEvery));
        TempDir root;
        fs::path dataDir = root / "a" / "clipboard";
        zent::ManualClock clock(1'700'000'000'000);
        std::vector<std::string> log;
        std::optional<ClipDB> store;
        store.emplace(dataDir, JSONValue(), clock, [&](std::string_view line) { log.emplace_back(line); });
        auto db = openDatabase(dataDir / "clipboard.sqlite");
        fillSlicedHistory(db, pinnedEvery);
        // Where the first part of the read ends (250 rows): amid the pinned rows, or amid a tie.
        auto edge = db.query("SELECT pinned, ts FROM entries ORDER BY pinned DESC, ts DESC, kind, search, id LIMIT 2 OFFSET 249");
        ASSERT_EQ(edge.size(), 2u);
        if (pinnedEvery == 10) EXPECT_EQ(edge[1][0], SQLValue(std::int64_t{1}));
        else EXPECT_EQ(edge[0], edge[1]);
        compareWhileLoading(*store, db);
        store.reset();
        EXPECT_TRUE(log.empty()) << log.front();
    }
}

TEST(SearchMirrorArena, APartialSearchGoesOnOverTheRowsAddedLater) {
    // Rows added in list order, as the loader reads them, a part at a time: a search carried
    // on over each part stops once its page is full, with the page of the whole history; its
    // boundary names the last row and those of its pinned and ts.
    std::vector<SearchMirror::Row> rows;
    for (std::int64_t i = 0; i < 400; ++i)
        rows.push_back({i + 1, i < 10, 10'000 - i / 2, "text", std::string(i < 200 ? "New " : "old ") + (i % 2 ? "lo" : "ka")});
    SearchMirror whole;
    whole.rebuild(rows);
    struct Case {
        const char* term;
        std::int64_t limit, offset;
        std::size_t fullAfter;  // rows added when the page is full; 0 for never
    };
    const Case cases[] = {
        {"", 250, 0, 250},      {"", 251, 0, 300},     {"new", 100, 100, 200}, {"ka", 125, 0, 250},
        {"ka", 100, 126, 0},    {"old", 50, 0, 250},   {"old", 51, 0, 300},   {"zz", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.limit) + " " + std::to_string(c.offset));
        SearchMirror part;
        SearchMirror::PartialSearch search(SearchMirror::Filter::none, c.term, c.limit, c.offset);
        std::size_t fullAfter = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            part.add(SearchMirror::viewOf(rows[i]));
            if ((i + 1) % 50 == 0 && !fullAfter && part.searchAdded(search)) fullAfter = i + 1;
        }
        EXPECT_EQ(fullAfter, c.fullAfter);
        if (fullAfter) {
            EXPECT_EQ(search.fill.ids(), whole.page(SearchMirror::Filter::none, c.term, c.limit, c.offset));
        }
        auto boundary = part.boundary();
        ASSERT_TRUE(boundary);
        EXPECT_EQ(boundary->ts, 10'000 - 199);
        EXPECT_FALSE(boundary->pinned);
        EXPECT_EQ(boundary->ids, (std::vector<std::int64_t>{400, 399}));
    }
    EXPECT_FALSE(SearchMirror().boundary());
}

TEST(MirrorLoadSlices, ReadsOvertakenByAnotherWriterAgainAndAgainLeaveTheSearchToSQLite) {
    TempDir root;
    fs::path dataDir = root / "a" / "clipboard";
    zent::ManualClock clock(1'700'000'000'000);
    std::vector<std::string> log;
    std::optional<ClipDB> store;
    store.emplace(dataDir, JSONValue(), clock, [&](std::string_view line) { log.emplace_back(line); });
    auto db = openDatabase(dataDir / "clipboard.sqlite");
    fillSlicedHistory(db);
    // Another program writes during every read, so that no read is ever current when it ends.
    auto writer = openDatabase(dataDir / "clipboard.sqlite");
    std::atomic<std::int64_t> written = 0;
    store->onMirrorLoadStep([&] {
        writer.execute("INSERT INTO entries(kind, text, preview, search, pinned, ts) VALUES('text', 'x', 'p', 'stale elsewhere', 0, 1)");
        ++written;
    });
    auto search = std::async(std::launch::async, [&] { return idsOf(store->list({"stale elsewhere", 500, 0})); });
    bool answered = search.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    store->onMirrorLoadStep({});
    ASSERT_TRUE(answered);
    auto ids = search.get();
    EXPECT_FALSE(ids.empty());
    EXPECT_GT(written.load(), 0);
    store.reset();
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST(MirrorLoadSlices, ASearchDuringASlowReadDoesNotWaitForItsEnd) {
    TempDir root;
    fs::path dataDir = root / "a" / "clipboard";
    zent::ManualClock clock(1'700'000'000'000);
    std::vector<std::string> log;
    std::optional<ClipDB> store;
    store.emplace(dataDir, JSONValue(), clock, [&](std::string_view line) { log.emplace_back(line); });
    auto db = openDatabase(dataDir / "clipboard.sqlite");
    fillSlicedHistory(db);
    // Each part of the read (four in all) is held until the searches have their answers, or a
    // quarter second: searches that waited for the whole read would get theirs after the last.
    // A search waits for the next part a little while only.
    store->waitForMirrorProgressAtMost(std::chrono::milliseconds(20));
    std::mutex mutex;
    std::condition_variable changed;
    int parts = 0;
    bool answered = false;
    store->onMirrorLoadStep([&] {
        std::unique_lock lock(mutex);
        ++parts;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(250), [&] { return answered; });
    });
    store->loadMirrorInBackground();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return parts > 0; }));
    }
    // A miss, matches past the part read, and a filter.
    auto nothing = idsOf(store->list({"nothing", 80, 0}));
    auto stale = idsOf(store->list({"stale", 80, 0}));
    auto links = idsOf(store->list({"/url stale", 20, 5}));
    int partsWhenAnswered;
    {
        std::lock_guard lock(mutex);
        partsWhenAnswered = parts;
        answered = true;
        changed.notify_all();
    }
    EXPECT_LT(partsWhenAnswered, 4);
    EXPECT_EQ(nothing, std::vector<std::int64_t>{});
    EXPECT_EQ(stale, statementIDs(db, "", "stale", 80, 0));
    EXPECT_EQ(links, statementIDs(db, " AND kind='text' AND (search LIKE '%http%' OR search LIKE '%://%')", "stale", 20, 5));
    EXPECT_EQ(stale.size(), 80u);
    EXPECT_EQ(links.size(), 20u);
    ASSERT_TRUE(zent::testing::waitUntil([&] { return store->mirrorReady(); }));
    EXPECT_EQ(idsOf(store->list({"stale", 80, 0})), stale);
    store.reset();
    EXPECT_TRUE(log.empty()) << log.front();
}

}  // namespace
