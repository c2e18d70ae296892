/*
 * Runs PomoStore against real files in a temporary folder, one folder for each scenario. Most
 * tests put bytes on disk, load them through a store and then look at both the returned contents
 * and what is left in the folder. Together they fix how the store treats missing, unreadable,
 * unwritable and out-of-range data. Failures show up as lines passed to the log callback, not as
 * exceptions.
 */
#include "pomodoro/Core/PomoLimits.h"
#include "pomodoro/Core/PomoStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace pomodoro {
namespace {

// The times agree with each other: the end is the start plus 25 × 60'000 = 1'500'000 ms, which is
// also the remainder.
const PomoTimer sampleTimer{"专注", "single", 25, 5, 1, "both", 1, "work", false, 1'700'001'500'000, 1'500'000,
                            1'700'000'000'000, 0};

TEST(PomoStore, MissingFilesGiveTheDefaultsAndNothingIsWritten) {
    testing::TempFolder folder;
    PomoStore store(folder.path());
    PomoStore::Contents contents = store.load();
    EXPECT_EQ(contents.config, PomoConfig{});
    EXPECT_FALSE(contents.timer);
    EXPECT_TRUE(contents.history.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    store.saveTimer(std::nullopt);  // removing what is not there is fine
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// One bad entry must not cost the user the whole file: it is kept beside the new one.
TEST(PomoStore, AnUnreadableFileIsMovedAsideBeforeItIsReplaced) {
    struct Case {
        std::string file;
        std::string bytes;
        // A plain function pointer is enough because the lambdas capture nothing. Each one must
        // save the same file that the case spoils, or the move aside would not be triggered.
        void (*save)(PomoStore&);
    } cases[] = {
        {"history.json", R"([{"label": "a", "mode": "single"}])",
         [](PomoStore& s) { s.saveHistory({}); }},
        {"history.json", "[{\"label\": ", [](PomoStore& s) { s.saveHistory({}); }},
        {"config.json", R"({"workMin": "lots"})", [](PomoStore& s) { s.saveConfig({}); }},
        {"task.json", R"({"label": "a"})", [](PomoStore& s) { s.saveTimer(sampleTimer); }},
        {"task.json", "not json", [](PomoStore& s) { s.saveTimer(std::nullopt); }},
    };
    for (const Case& c : cases) {
        testing::TempFolder folder;
        folder.put(c.file, c.bytes);
        std::vector<std::string> logged;
        PomoStore store(folder.path(), [&](std::string_view line) { logged.emplace_back(line); });
        PomoStore::Contents contents = store.load();
        EXPECT_EQ(contents.config, PomoConfig{}) << c.bytes;
        EXPECT_FALSE(contents.timer) << c.bytes;
        EXPECT_TRUE(contents.history.empty()) << c.bytes;
        // The two files that do not exist are not reported, so the single line belongs to the
        // spoiled one.
        EXPECT_EQ(logged.size(), 1u) << c.bytes;
        EXPECT_EQ(folder.read(c.file), c.bytes) << "reading alone changes nothing";

        c.save(store);
        // This also holds for saving an empty timer, which removes task.json instead of writing
        // it: the unreadable bytes are still kept.
        EXPECT_EQ(folder.read(c.file + ".bad"), c.bytes) << c.bytes;
        // Only the first write moves the file; later ones replace the good file as usual.
        std::filesystem::remove(folder / (c.file + ".bad"));
        c.save(store);
        EXPECT_FALSE(folder.has(c.file + ".bad")) << c.bytes;
    }
}

TEST(PomoStore, WritesArePrettyWithSortedKeys) {
    testing::TempFolder folder;
    PomoStore store(folder.path());
    store.saveHistory({PomoHistoryItem{"a", "single", 25, 5, 1, 1, 10, 20, "completed"}});
    // The text is compared byte for byte, including the spaces around the colons and the missing
    // newline at the end.
    EXPECT_EQ(folder.read("history.json"),
              "[\n  {\n    \"finishedAt\" : 20,\n    \"label\" : \"a\",\n    \"mode\" : \"single\",\n    \"outcome\" : "
              "\"completed\",\n    \"restMin\" : 5,\n    \"roundsDone\" : 1,\n    \"roundsPlanned\" : 1,\n    "
              "\"startedAt\" : 10,\n    \"workMin\" : 25\n  }\n]");
    store.saveTimer(sampleTimer);
    // A second store has to read the file, so equality proves the round trip through disk.
    EXPECT_EQ(PomoStore(folder.path()).load().timer, sampleTimer);
    store.saveTimer(std::nullopt);
    EXPECT_FALSE(folder.has("task.json"));
}

TEST(PomoStore, FailedWritesAreDroppedQuietly) {
    testing::TempFolder folder;
    // A regular file stands where the store expects its folder, so nothing can be created beneath
    // it.
    folder.put("blocker", "");
    std::vector<std::string> logged;
    PomoStore store(folder / "blocker", [&](std::string_view line) { logged.emplace_back(line); });
    EXPECT_NO_THROW(store.saveConfig({}));
    EXPECT_NO_THROW(store.saveTimer(sampleTimer));
    EXPECT_EQ(logged.size(), 2u);
}

// Hand-edited numbers must not make minutes × 60000 or now + a duration leave 64 bits.
TEST(PomoStore, NumbersFromFilesAreClampedIntoTheEnginesRanges) {
    testing::TempFolder folder;
    folder.put("config.json", R"({"workMin": 9223372036854775807, "restMin": -5, "rounds": 100000})");
    PomoTimer wild = sampleTimer;
    wild.workMin = LLONG_MAX;
    wild.restMin = LLONG_MIN;
    wild.rounds = 0;
    wild.round = LLONG_MAX;
    wild.doneRounds = LLONG_MAX;
    wild.endsAt = LLONG_MIN;
    wild.remainingMs = LLONG_MAX;
    wild.startedAt = LLONG_MAX;
    // Encoding the record directly leaves saveTimer out, so the extreme values reach the file and
    // load alone has to clamp them.
    folder.put("task.json", zent::encodeJSON(wild));

    PomoStore::Contents contents = PomoStore(folder.path()).load();
    // 9223372036854775807 minutes drops to 600, -5 rises to 0 and 100000 rounds drop to 99, while
    // the keys not in the file keep their defaults.
    EXPECT_EQ(contents.config, (PomoConfig{600, 0, 99, "both", true}));
    ASSERT_TRUE(contents.timer);
    const PomoTimer& t = *contents.timer;
    EXPECT_EQ(t.workMin, 600);
    EXPECT_EQ(t.restMin, 0);
    EXPECT_EQ(t.rounds, 1);
    // The current round and the finished rounds end up no higher than the round count, which was
    // itself raised from 0 to 1.
    EXPECT_EQ(t.round, 1);
    EXPECT_EQ(t.doneRounds, 1);
    EXPECT_EQ(t.endsAt, 0);
    EXPECT_EQ(t.remainingMs, limits::maxStampMs);
    EXPECT_EQ(t.startedAt, limits::maxStampMs);
}

}  // namespace
}  // namespace pomodoro
