/*
 * Checks how the shared records turn into JSON and back, and the two small calculations the
 * display depends on. The records follow three reading rules: the config fills gaps with defaults,
 * start parameters and patches keep gaps as absent, and snapshots and stored timers reject them. A
 * value of the wrong JSON type is an error for the config and for start parameters. The
 * remaining-time and mm:ss tests pass in every number themselves, so no real clock is involved.
 */
#include "pomodoro/Shared/PomoTypes.h"
#include "pomodoro/Core/PomoTimer.h"

#include <gtest/gtest.h>

namespace pomodoro {
namespace {

using zent::JSONValue;

TEST(PomoConfigCoding, MissingKeysTakeTheDefaultsAndValuesAreNotChecked) {
    EXPECT_EQ(zent::decodeJSON<PomoConfig>("{}"), (PomoConfig{25, 5, 4, "both", true}));
    // An explicit null counts as a missing key, so workMin falls back to 25 while rounds is taken
    // from the text.
    EXPECT_EQ(zent::decodeJSON<PomoConfig>(R"({"workMin": null, "rounds": 7})"), (PomoConfig{25, 5, 7, "both", true}));
    // Reading keeps what the file says; ranges are the engine's business.
    EXPECT_EQ(zent::decodeJSON<PomoConfig>(R"({"workMin": 0, "reminder": "loud", "autoFloat": false})"),
              (PomoConfig{0, 5, 4, "loud", false}));
    // Types are strict even though ranges are not: digits in a string are not converted, and 1
    // does not pass for true.
    EXPECT_THROW(zent::decodeJSON<PomoConfig>(R"({"workMin": "25"})"), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<PomoConfig>(R"({"autoFloat": 1})"), zent::DecodeError);
}

TEST(PomoConfigCoding, WritesEveryKey) {
    // The whole object is compared, so a field added to PomoConfig has to be listed here with its
    // default.
    EXPECT_EQ(zent::encode(PomoConfig{}),
              JSONValue::object({{"workMin", 25}, {"restMin", 5}, {"rounds", 4}, {"reminder", "both"}, {"autoFloat", true},
                                 {"focusEndSound", ""}, {"restEndSound", ""}, {"ticking", false}, {"volume", 80},
                                 {"longBreak", false}, {"longBreakEvery", 4}, {"longRestMin", 15}, {"idleWait", false}}));
}

TEST(OptionalRecordsCoding, EmptyAndNullFieldsReadAsAbsentAndAbsentFieldsAreLeftOut) {
    for (const char* text : {"{}", R"({"label": null, "mode": null, "unknown": 3})"}) {
        EXPECT_EQ(zent::decodeJSON<PomoStart>(text), PomoStart{}) << text;
        EXPECT_EQ(zent::decodeJSON<PomoConfigPatch>(text), PomoConfigPatch{}) << text;
    }
    EXPECT_EQ(zent::encode(PomoStart{}), JSONValue(zent::JSONObject()));
    EXPECT_EQ(zent::encode(PomoConfigPatch{}), JSONValue(zent::JSONObject()));
    PomoConfigPatch patch;
    patch.rounds = 6;
    // Only the field that was set is written, which lets a patch tell "leave alone" from "set to
    // this value".
    EXPECT_EQ(zent::encode(patch), JSONValue::object({{"rounds", 6}}));
    // Both are objects: no parameters at all is not an empty record.
    EXPECT_THROW(zent::decode<PomoStart>(JSONValue()), zent::DecodeError);
    // A default JSONValue is null, unlike the empty object accepted above.
    EXPECT_THROW(zent::decode<PomoConfigPatch>(JSONValue()), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<PomoStart>(R"({"workMin": "25"})"), zent::DecodeError);
}

TEST(RequiredRecordsCoding, EveryFieldMustBePresent) {
    PomoSnapshot snap;
    snap.active = true;
    snap.label = "专注";
    JSONValue full = zent::encode(snap);
    EXPECT_EQ(zent::decode<PomoSnapshot>(full), snap);
    for (const auto& [key, value] : *full.objectValue()) {
        // Each round erases from a fresh copy, because erasing from the object being iterated
        // would invalidate the loop and would leave more than one key missing.
        JSONValue partial = full;
        partial.objectValue()->erase(key);
        EXPECT_THROW(zent::decode<PomoSnapshot>(partial), zent::DecodeError) << key;
    }

    PomoTimer timer{"专注", "single", 25, 5, 1, "both", 1, "work", false, 10, 20, 30, 0};
    JSONValue stored = zent::encode(timer);
    EXPECT_EQ(zent::decode<PomoTimer>(stored), timer);
    stored.objectValue()->erase("doneRounds");
    EXPECT_THROW(zent::decode<PomoTimer>(stored), zent::DecodeError);
}

TEST(PomoHistoryItem, EqualItemsHashEqualAndEveryFieldCounts) {
    PomoHistoryItem a{"专注", "multi", 25, 5, 4, 2, 100, 200, "stopped"};
    PomoHistoryItem b = a;
    EXPECT_EQ(std::hash<PomoHistoryItem>{}(a), std::hash<PomoHistoryItem>{}(b));
    b.roundsDone = 3;
    EXPECT_NE(a, b);
    // Unequal items may share a hash in general; this one expectation relies on roundsDone being
    // mixed into it.
    EXPECT_NE(std::hash<PomoHistoryItem>{}(a), std::hash<PomoHistoryItem>{}(b));
}

TEST(PomoSnapshotRemaining, CountsDownOnlyWhileSomethingRuns) {
    const std::int64_t now = 1'000'000;
    PomoSnapshot running;
    running.active = true;
    running.phase = "work";
    running.endsAt = now + 90'500;
    // Deliberately different from the 90'500 ms left until endsAt, so each result shows which
    // field it came from: endsAt while running, remainingMs while paused.
    running.remainingMs = 5'000;

    struct Case {
        const char* name;
        void (*change)(PomoSnapshot&);
        std::int64_t expected;
    } cases[] = {
        {"running", [](PomoSnapshot&) {}, 90'500},
        {"inactive with a future end", [](PomoSnapshot& s) { s.active = false; }, 0},
        {"done", [](PomoSnapshot& s) { s.phase = "done"; }, 0},
        {"paused", [](PomoSnapshot& s) { s.paused = true; }, 5'000},
        {"paused with a negative remainder", [](PomoSnapshot& s) { s.paused = true; s.remainingMs = -1; }, 0},
        {"end passed", [](PomoSnapshot& s) { s.endsAt = 999'000; }, 0},
    };
    for (const Case& c : cases) {
        PomoSnapshot snap = running;
        c.change(snap);
        // Results never go below zero: an end at 999'000 seen at 1'000'000 would give -1'000, and
        // 0 is expected.
        EXPECT_EQ(snap.remaining(now), c.expected) << c.name;
    }
}

TEST(Mmss, RoundsSecondsUpAndNeverCapsMinutes) {
    struct Case {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00"},       {1, "00:01"},         {1000, "00:01"},       {1001, "00:02"},
        {59'001, "01:00"},  {1'500'000, "25:00"}, {1'499'200, "25:00"},  {5'999'001, "100:00"},
        {-5, "00:00"},
    };
    // Any started second counts in full: 59'001 ms becomes 60 s and carries into "01:00", and
    // 5'999'001 ms becomes 6'000 s, shown as "100:00" because there is no hours field.
    for (const Case& c : cases) EXPECT_EQ(mmss(c.ms), c.text) << c.ms;
    // The largest duration must not wrap round into a negative text.
    EXPECT_EQ(mmss(INT64_MAX).front(), '1');
}

}  // namespace
}  // namespace pomodoro
