// The list answered from the in-memory mirror against the list statement run by SQLite, on
// random histories, random changes and random searches: the same rows in the same order.
#include "TestSupport.h"

#include "clipboard/Core/ClipDB.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <random>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;
using zent::JSONValue;
using zent::store::SQLValue;

namespace {

// Random histories of texts up to `maxPieces` pieces long, changed and searched at random.
void expectMirrorAnswersAsTheStatement(unsigned seed, int maxPieces) {
    TempDir root;
    fs::path dataDir = root / "a" / "clipboard";
    zent::ManualClock clock(1'700'000'000'000);
    std::vector<std::string> log;
    ClipDB store(dataDir, JSONValue(), clock, [&](std::string_view line) { log.emplace_back(line); });
    auto db = openDatabase(dataDir / "clipboard.sqlite");
    std::mt19937 random(seed);

    // Rows of every kind, written behind the store's back (as an older version or the import
    // would), with search texts that are sometimes NULL or carry capitals. Time stamps are
    // distinct: among equal ones the statement's order is the plan's, which the planner picks.
    std::int64_t olderTs = 1'600'000'000'000;
    auto insertDirectly = [&](int count) {
        const char* kinds[] = {"text", "files", "image"};
        for (int i = 0; i < count; ++i) {
            std::string search = randomText(random, maxPieces);
            SQLValue searchValue = random() % 10 == 0 ? SQLValue() : SQLValue(search);
            db.execute("INSERT INTO entries(kind, text, preview, search, pinned, ts) VALUES(?1, ?2, 'p', ?3, ?4, ?5)",
                       {std::string(kinds[random() % 3]), search, searchValue, std::int64_t(random() % 8 == 0),
                        olderTs += 1 + static_cast<std::int64_t>(random() % 5)});
        }
    };
    insertDirectly(600);

    std::size_t compared = 0;
    for (int round = 0; round < 30; ++round) {
        // Changes through the store, which keeps the mirror in step.
        for (int i = 0; i < 20; ++i) {
            clock.advance(1 + static_cast<std::int64_t>(random() % 3));
            std::int64_t id = 1 + static_cast<std::int64_t>(random() % 700);
            switch (random() % 6) {
            case 0: store.ingest(JSONValue::object({{"kind", random() % 2 ? "text" : "files"}, {"text", randomText(random, maxPieces + 2)}})); break;
            case 1: store.touch(id); break;
            case 2: store.setPinned(id, random() % 2 == 0); break;
            case 3: store.deleteEntry(id); break;
            case 4: store.setOCR(id, randomText(random, 5)); break;
            case 5: store.ingest(JSONValue::object({{"kind", "text"}, {"text", "ka Lo"}})); break;  // a repeated copy
            }
        }
        if (round % 10 == 9) insertDirectly(50);  // another writer: the mirror must notice
        // The mirror answers once it is read; SQLite until then.
        store.list({});
        ASSERT_TRUE(zent::testing::waitUntil([&] { return store.mirrorReady(); }));

        for (int q = 0; q < 40; ++q) {
            const ListFilter& filter = listFilters[random() % std::size(listFilters)];
            std::string term = random() % 5 == 0 ? std::string() : randomText(random, 2 + maxPieces / 10);
            std::string query = std::string(filter.prefix) + (filter.prefix[0] && !term.empty() ? " " : "") + term;
            if (random() % 4 == 0) query = "  " + query + "\t";
            ClipListParams params;
            params.query = query;
            params.limit = 1 + static_cast<std::int64_t>(random() % 60);
            params.offset = static_cast<std::int64_t>(random() % 30);
            std::vector<std::int64_t> mirrored = idsOf(store.list(params));

            std::vector<std::int64_t> expected = statementPage(db, filter.condition, term, *params.limit, *params.offset);
            ASSERT_EQ(mirrored, expected) << "query [" << query << "] limit " << *params.limit << " offset " << *params.offset;
            compared += expected.size();
        }
    }
    EXPECT_GT(compared, 1000u);  // the searches found rows, not only empty pages
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST(ListEquivalence, MirrorAnswersExactlyAsTheListStatement) {
    expectMirrorAnswersAsTheStatement(20261217, 6);
}

// Texts of a hundred bytes and more, Chinese and capitals mixed with ASCII: matches and near
// matches fall at every place of the finder's sixteen-byte steps and across texts' ends.
TEST(ListEquivalence, LongMixedTextsAnswerAsTheListStatement) {
    expectMirrorAnswersAsTheStatement(27, 40);
}

}  // namespace
