// Daily sticks: levels, weights, the record in fortune.json and the month's marks.
#include "calendar/Core/Fortune.h"

#include "ShanghaiTime.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

namespace calendar {
namespace {

// Member order matters: the folder and the clock must exist before the Fortune built from them,
// and are destroyed after it. The clock starts at 9:00 on 5 March 2025 in Shanghai and moves only
// when a test sets it.
struct FortuneFixture {
    testing::TempFolder folder;
    zent::ManualClock clock{testing::shanghaiMs(2025, 3, 5, 9, 0)};
    Fortune fortune{folder.path(), clock, [](std::string_view) {}};
};

TEST(Fortune, LevelsFromTheHeading) {
    // Seven kinds of heading fold into five levels: 上签 joins 中上签, and 下签 joins 中下签. A heading
    // without a known mark, or an empty one, counts as 中, and a doubled opening bracket does no
    // harm.
    const std::pair<const char*, const char*> cases[] = {
        {"【上上签】乾宫 乾变大有（乾九五）", "上上"}, {"【上签】离宫 讼变姤（讼六三）", "中上"},
        {"【中上签】x", "中上"},                       {"【中签】乾宫 乾变同人（乾九二）", "中"},
        {"【中下签】x", "中下"},                       {"【下签】坎宫 既济变需（既济六二）", "中下"},
        {"【下下签】x", "下下"},                       {"", "中"},
        {"【【上上签", "上上"},                        {"大吉", "中"},
    };
    for (const auto& [heading, level] : cases) EXPECT_EQ(Fortune::level(heading), level) << heading;
}

TEST(Fortune, TheBuiltInListHasItsFixedShape) {
    const auto& list = Fortune::entries();
    ASSERT_EQ(list.size(), 384u);
    std::map<std::string, int> levels;
    for (const FortuneEntry& entry : list) {
        ++levels[Fortune::level(entry.jiXiong)];
        EXPECT_NE(entry.qianWen.find('\n'), std::string::npos) << entry.jiXiong;
    }
    // The counts add up to the whole list: 31 + 144 + 65 + 121 + 23 = 384.
    EXPECT_EQ(levels, (std::map<std::string, int>{{"上上", 31}, {"中上", 144}, {"中", 65}, {"中下", 121}, {"下下", 23}}));
    EXPECT_EQ(Fortune::totalWeight(), 2544);
    EXPECT_EQ(list[0].jiXiong, "【上上签】乾宫 乾变大有（乾九五）");
    EXPECT_EQ(list[0].qianWen, "天门一挂榜，领定夺标人，\n马嘶芳草地，秋高听鹿鸣。");
}

// Checks the first and last roll of each stick. With a start of 10 and a weight of 3, rolls 10 and
// 12 must give that stick and 13 the next.
TEST(Fortune, RollsWalkTheWeightsInListOrder) {
    const auto& list = Fortune::entries();
    std::int64_t start = 0;
    // Each stick owns exactly its weight's worth of consecutive rolls.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int64_t w = Fortune::weight(list[i]);
        ASSERT_EQ(Fortune::indexForRoll(start), i);
        ASSERT_EQ(Fortune::indexForRoll(start + w - 1), i);
        start += w;
    }
    // The ranges leave no gap and end exactly at the total weight, so valid rolls run from 0 to
    // 2543.
    EXPECT_EQ(start, 2544);
}

TEST(Fortune, DrawsFavourTheBetterSticks) {
    int poor = 0;
    // Enough draws to keep chance small: one standard deviation is the root of 0.0566 × 0.9434 /
    // 40000, about 0.00116, and four of them come to roughly the tolerance used below.
    const int draws = 40000;
    for (int i = 0; i < draws; ++i) {
        const auto level = Fortune::level(Fortune::entries()[Fortune::randomIndex()].jiXiong);
        if (level == "中下" || level == "下下") ++poor;
    }
    // 144 / 2544 ≈ 5.66 %; four standard deviations either side.
    EXPECT_NEAR(static_cast<double>(poor) / draws, 144.0 / 2544.0, 0.0047);
}

TEST(Fortune, ADaysStickNeverChanges) {
    FortuneFixture f;
    EXPECT_EQ(f.fortune.todayResult(), std::nullopt);
    auto first = f.fortune.draw();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->date, "2025-03-05");
    EXPECT_EQ(first->level, Fortune::level(first->jiXiong));
    // The time is compared as well as the bytes, since rewriting the same content would leave the
    // bytes equal.
    const auto written = std::filesystem::last_write_time(f.folder / "fortune.json");
    const std::string bytes = f.folder.read("fortune.json");

    EXPECT_EQ(f.fortune.draw(), first);
    EXPECT_EQ(f.fortune.todayResult(), first);
    EXPECT_EQ(f.folder.read("fortune.json"), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(f.folder / "fortune.json"), written);

    f.clock.set(testing::shanghaiMs(2025, 3, 6, 0, 1));  // past midnight: a new day
    EXPECT_EQ(f.fortune.todayResult(), std::nullopt);
    ASSERT_TRUE(f.fortune.draw());
    // The draw of the new day is added beside the old one, which stays in the record.
    EXPECT_EQ(zent::JSONValue::parse(f.folder.read("fortune.json")).objectValue()->size(), 2u);
}

TEST(Fortune, OverlappingDrawsAnswerOneStick) {
    FortuneFixture f;
    std::vector<std::future<std::optional<FortuneResult>>> draws;
    // The async policy forces real threads; the default one may defer each draw until get() and
    // run them one after another.
    for (int i = 0; i < 8; ++i) draws.push_back(std::async(std::launch::async, [&] { return f.fortune.draw(); }));
    const auto first = draws[0].get();
    for (std::size_t i = 1; i < draws.size(); ++i) EXPECT_EQ(draws[i].get(), first);
}

TEST(Fortune, RecordedPositionsAreReadBackAndChecked) {
    FortuneFixture f;
    // Covers both ends of the list: 0 and 383 are valid, while 384 and -1 lie just outside. The
    // April entry and the malformed day must not appear among the marks for March.
    f.folder.put("fortune.json", R"({"2025-03-05": 0, "2025-03-17": 383, "2025-03-09": 384, "2025-03-10": -1,
                                    "2025-04-01": 3, "2025-03-xx": 1})");
    const FortuneResult expected{"2025-03-05", Fortune::entries()[0].jiXiong, Fortune::entries()[0].qianWen, "上上"};
    EXPECT_EQ(f.fortune.todayResult(), expected);
    // A draw honours the recorded position and does not pick a new stick.
    EXPECT_EQ(f.fortune.draw(), expected);
    EXPECT_EQ(f.fortune.marks(2025, 3),
              (std::map<std::string, std::string>{{"5", "上上"}, {"17", Fortune::level(Fortune::entries()[383].jiXiong)}}));
    EXPECT_TRUE(f.fortune.marks(2025, 5).empty());

    f.clock.set(testing::shanghaiMs(2025, 3, 9, 12));
    EXPECT_EQ(f.fortune.todayResult(), std::nullopt);  // position beyond the list
    // Drawing fails too: a day that has an entry is not drawn again, even when its position is
    // unusable.
    EXPECT_EQ(f.fortune.draw(), std::nullopt);
}

TEST(Fortune, ADamagedRecordIsReplacedByTheNextDraw) {
    FortuneFixture f;
    // Well-formed JSON of the wrong shape, an array where an object is needed, so parsing alone
    // would not reject it.
    f.folder.put("fortune.json", "[1, 2, 3]");
    EXPECT_EQ(f.fortune.todayResult(), std::nullopt);
    ASSERT_TRUE(f.fortune.draw());
    const auto record = zent::JSONValue::parse(f.folder.read("fortune.json"));
    ASSERT_NE(record.objectValue(), nullptr);
    // Nothing of the array survives; the new record holds today's draw alone.
    EXPECT_EQ(record.objectValue()->size(), 1u);
    EXPECT_TRUE(record.objectValue()->contains("2025-03-05"));
}

}  // namespace
}  // namespace calendar
