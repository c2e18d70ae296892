/*
 * Checks the usage model through the calls it makes to a scripted shell and the signal it emits.
 * Loads, polls, events and refreshes each bring a whole snapshot, while setConfig brings just a
 * config that is placed into the snapshot already held. An answer that cannot be read leaves the
 * held state alone, and one equal to it is not announced. Requests complete asynchronously, so the
 * tests settle the rig before they look at the result. The rig's first load counts as one
 * "usage.snapshot" call in the totals.
 */
#include "UsageTestKit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include <algorithm>

namespace vibeusage {
namespace {

using test::ModelRig;
using test::replyWith;
using test::snapshot;

// Builds a complete config, which is what the backend answers to setConfig; the request itself
// carries just the changed fields.
UsageConfig config(std::int64_t threshold, bool notify, std::int64_t claudeLimit) {
    UsageConfig c;
    c.threshold = threshold;
    c.notify = notify;
    c.claudeLimit = claudeLimit;
    return c;
}

TEST(UsageModelTest, LoadsAtOnceSubscribesAndPollsEveryTwentySecondsWhileAViewIsShown) {
    ModelRig rig;
    EXPECT_EQ(rig.shell->methods(), std::vector<std::string>{"usage.snapshot"});
    ASSERT_TRUE(rig.model->snap());
    EXPECT_EQ(*rig.model->snap(), snapshot());

    std::vector<std::string> events;
    // The handlers are keyed by token, so the event names are sorted before comparing and the
    // order of subscribing does not matter.
    for (const auto& [token, entry] : rig.shell->handlers) events.push_back(entry.first);
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"vibeusage/changed", "vibeusage/up", "vibeusage/wake"}));

    // Nothing on screen: no poll; the backend's events keep the snapshot.
    EXPECT_TRUE(rig.poll.delays().empty());
    QWidget view;
    rig.model->watch(&view);
    view.show();
    rig.settle();
    EXPECT_EQ(rig.shell->count("usage.snapshot"), 2);  // a view that appears loads at once
    EXPECT_EQ(rig.poll.delays(), std::vector<std::int64_t>{20000});  // one poll, every 20 s
    rig.poll.advance(20000);
    rig.poll.advance(20000);
    rig.settle();
    // Two fetches came before, one at the start and one when the view appeared, and each of the
    // two elapsed periods adds one.
    EXPECT_EQ(rig.shell->count("usage.snapshot"), 4);
    EXPECT_EQ(rig.shell->count("usage.refresh"), 0);  // polling never asks for a scan

    view.hide();
    rig.poll.advance(60000);
    rig.settle();
    EXPECT_EQ(rig.shell->count("usage.snapshot"), 4);
}

// The event's return value is the number of handlers reached: 1 for each subscribed event and 0
// for an unknown one. The total of 2 calls is the first load plus a single fetch, so an event
// triggers no other request.
TEST(UsageModelTest, EachEventStartsExactlyOneSnapshotFetch) {
    for (const char* event : {"changed", "up", "wake"}) {
        ModelRig rig;
        EXPECT_EQ(rig.event(event), 1) << event;
        EXPECT_EQ(rig.shell->count("usage.snapshot"), 2) << event;
        EXPECT_EQ(rig.shell->calls.size(), 2u) << event;
    }
    ModelRig rig;
    EXPECT_EQ(rig.event("refresh"), 0);  // not an event the model listens to
    EXPECT_EQ(rig.shell->calls.size(), 1u);
}

TEST(UsageModelTest, AnnouncesOnlyRealChanges) {
    ModelRig rig;
    // The spy is attached after the rig has loaded its first snapshot, so that change is not
    // counted.
    QSignalSpy changed(rig.model.get(), &UsageModel::snapChanged);

    rig.model->load();  // the same snapshot again
    rig.settle();
    EXPECT_EQ(changed.count(), 0);

    UsageSnapshot next = snapshot(41, 20);
    rig.answerNext("usage.snapshot", replyWith(next));
    rig.model->load();
    rig.settle();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(*rig.model->snap(), next);

    // A whole-number percentage reads back as an integer on the wire: still the same snapshot.
    rig.answerNext("usage.snapshot", {R"({"claude":{"detected":true,"used5h":1234567,"limit5h":3000000,"autoLimit":true,)"
                                      R"("pct":41,"today":2340000,"week":12900000,"resetMin":125},)"
                                      R"("codex":{"detected":true,"native":true,"pct":20.0,"resetMin":30,"weekPct":37.5,)"
                                      R"("weekResetMin":3000,"used5h":500000,"limit5h":0,"todayTokens":1500,"weekTokens":999500},)"
                                      R"("config":{"threshold":85,"notify":true,"claudeLimit":0},"updatedAt":1700000000000})",
                                      {}, false});
    // The scripted text holds the same values as snapshot(41, 20), with 41 written as an integer
    // and 20.0 as a decimal. The comparison is made on the parsed values, so the count stays at 1.
    rig.model->load();
    rig.settle();
    EXPECT_EQ(changed.count(), 1);
}

// Four kinds of bad answer are tried on both requests that return a snapshot: a null, an error, an
// object without its required keys, and valid JSON of the wrong type. Each must leave the held
// snapshot equal and the signal silent.
TEST(UsageModelTest, FailedNullOrUnreadableAnswersKeepTheLastGoodSnapshot) {
    const zent::test::FakeContextBackend::Answer bad[] = {
        test::reply("null"),
        test::failure(),
        {R"({"claude":{"detected":true},"codex":{},"config":{},"updatedAt":1})", {}, false},  // required keys missing
        {R"("not a snapshot")", {}, false},
    };
    for (const auto& answer : bad) {
        for (const char* method : {"usage.snapshot", "usage.refresh"}) {
            ModelRig rig;
            QSignalSpy changed(rig.model.get(), &UsageModel::snapChanged);
            rig.answerNext(method, answer);
            if (std::string(method) == "usage.refresh")
                rig.model->refreshNow();
            else
                rig.model->load();
            rig.settle();
            // A load is the second "usage.snapshot" call after the one at the start, whereas
            // "usage.refresh" has not been called before.
            EXPECT_EQ(rig.shell->count(method), std::string(method) == "usage.refresh" ? 1 : 2);
            EXPECT_EQ(changed.count(), 0) << method << " " << answer.result.value_or("(error)");
            ASSERT_TRUE(rig.model->snap());
            EXPECT_EQ(*rig.model->snap(), snapshot());
        }
    }
}

TEST(UsageModelTest, WithoutAnyGoodAnswerTheSnapshotStaysAbsent) {
    ModelRig rig(std::nullopt);  // usage.snapshot answers null
    EXPECT_FALSE(rig.model->snap());
    rig.shell->answers["usage.snapshot"] = test::failure();
    rig.poll.advance(20000);
    rig.settle();
    EXPECT_FALSE(rig.model->snap());
    // With no snapshot there is no percentage either: the maximum is absent rather than 0.
    EXPECT_FALSE(rig.model->maxPct());

    rig.answerNext("usage.snapshot", replyWith(snapshot()));
    rig.event("up");
    EXPECT_TRUE(rig.model->snap());
}

TEST(UsageModelTest, RefreshNowAsksForAScanAndTakesItsSnapshot) {
    ModelRig rig;
    UsageSnapshot scanned = snapshot(88, 12);
    rig.answerNext("usage.refresh", replyWith(scanned));
    rig.model->refreshNow();
    rig.settle();
    EXPECT_EQ(rig.shell->count("usage.refresh"), 1);
    // The count stays at the first load, because the refresh answer itself carries the new
    // snapshot and no second fetch follows.
    EXPECT_EQ(rig.shell->count("usage.snapshot"), 1);
    EXPECT_FALSE(rig.shell->calls.back().params);  // no params
    EXPECT_EQ(*rig.model->snap(), scanned);
}

TEST(UsageModelTest, SetConfigSendsOnlyTheGivenFieldsAndReplacesOnlyTheConfig) {
    ModelRig rig;
    QSignalSpy changed(rig.model.get(), &UsageModel::snapChanged);
    UsageConfigPatch patch;
    // An unset patch field means "leave as it is", so the request must carry notify and nothing
    // else.
    patch.notify = false;
    rig.answerNext("usage.setConfig", replyWith(config(85, false, 0)));
    rig.model->setConfig(patch);
    EXPECT_TRUE(rig.model->snap()->config.notify);  // nothing before the answer
    rig.settle();
    EXPECT_EQ(rig.shell->params("usage.setConfig"), zent::JSONValue::parse(R"({"notify":false})"));

    // Comparing whole snapshots shows that the usage figures survive the change and just the
    // config is replaced.
    UsageSnapshot expected = snapshot();
    expected.config = config(85, false, 0);
    EXPECT_EQ(*rig.model->snap(), expected);
    EXPECT_EQ(changed.count(), 1);

    // The backend's answer is what counts, clamps included; an answer equal to what is held is
    // not announced.
    patch = {};
    patch.threshold = 120;
    rig.answerNext("usage.setConfig", replyWith(config(100, false, 0)));
    rig.model->setConfig(patch);
    rig.settle();
    EXPECT_EQ(rig.model->snap()->config.threshold, 100);
    rig.answerNext("usage.setConfig", replyWith(config(100, false, 0)));
    rig.model->setConfig(patch);
    rig.settle();
    // The two announcements are the switch to notify off and the threshold going from 85 to 100.
    // The repeated answer of 100 adds none.
    EXPECT_EQ(changed.count(), 2);
}

TEST(UsageModelTest, AFailedOrNullConfigAnswerChangesNothing) {
    // The last answer is valid JSON, but an array rather than an object, so it fails when read as
    // a config and not when parsed.
    for (const auto& answer : {test::reply("null"), test::failure(), zent::test::FakeContextBackend::Answer{"[1]", {}, false}}) {
        ModelRig rig;
        QSignalSpy changed(rig.model.get(), &UsageModel::snapChanged);
        rig.answerNext("usage.setConfig", answer);
        UsageConfigPatch patch;
        patch.threshold = 95;
        rig.model->setConfig(patch);
        rig.settle();
        EXPECT_EQ(rig.shell->count("usage.setConfig"), 1);
        EXPECT_EQ(*rig.model->snap(), snapshot());
        EXPECT_EQ(changed.count(), 0);
    }
}

// A config has no place to go while no snapshot is held, and the model does not build a partial
// snapshot around it. The value still arrives later as part of the next full snapshot.
TEST(UsageModelTest, AConfigAnswerBeforeTheFirstSnapshotIsDroppedAndTheNextLoadBringsIt) {
    ModelRig rig(std::nullopt);
    UsageConfigPatch patch;
    patch.threshold = 60;
    rig.answerNext("usage.setConfig", replyWith(config(60, true, 0)));
    rig.model->setConfig(patch);
    rig.settle();
    EXPECT_FALSE(rig.model->snap());

    UsageSnapshot after = snapshot();
    after.config = config(60, true, 0);
    rig.answerNext("usage.snapshot", replyWith(after));
    rig.event("changed");
    ASSERT_TRUE(rig.model->snap());
    EXPECT_EQ(rig.model->snap()->config.threshold, 60);
}

TEST(UsageModelTest, OverlappingAnswersTheLastToCompleteWins) {
    ModelRig rig;
    // Holding the answers keeps both requests open at once, which lets the test choose the order
    // in which they complete.
    rig.shell->hold = true;
    rig.model->load();
    rig.model->refreshNow();
    ASSERT_EQ(rig.shell->held.size(), 2u);
    // Index 1 is the refresh and index 0 the earlier load. The load is answered last, so its 30
    // replaces the 70 although it was requested first: the model does not order answers by
    // request.
    rig.shell->release(1, replyWith(snapshot(70, 1)));
    rig.shell->release(0, replyWith(snapshot(30, 1)));
    rig.settle();
    EXPECT_EQ(rig.model->snap()->claude.pct, 30);
}

// The result is the larger of the percentages that are present, and is absent when neither is. The
// pair 95.5 and 97 appears in both orders, so neither tool is favoured. A weekly figure of 120
// neither counts alone nor beats a five-hour figure of 80.
TEST(UsageModelTest, MaxPctLooksAtTheFiveHourPercentagesOnly) {
    struct Case {
        std::optional<double> claude, codex;
        std::optional<double> weekPct;
        bool claudeDetected;
        std::optional<double> expected;
    } cases[] = {
        {40, std::nullopt, std::nullopt, true, 40},
        {95.5, 97, std::nullopt, true, 97},
        {97, 95.5, std::nullopt, true, 97},
        {std::nullopt, 12, std::nullopt, true, 12},
        {std::nullopt, std::nullopt, std::nullopt, true, std::nullopt},
        {std::nullopt, std::nullopt, 120, true, std::nullopt},
        {80, 10, 120, false, 80},  // detected is not consulted
    };
    for (const Case& c : cases) {
        UsageSnapshot snap = snapshot(c.claude, c.codex);
        snap.codex.weekPct = c.weekPct;
        snap.claude.detected = c.claudeDetected;
        ModelRig rig(snap);
        EXPECT_EQ(rig.model->maxPct(), c.expected);
    }
}

// Covers the three ways something could still arrive after the model is destroyed: an answer to an
// open request, an event and a poll tick.
TEST(UsageModelTest, NothingReachesAModelThatIsGone) {
    ModelRig rig;
    rig.shell->hold = true;
    rig.model->load();
    rig.model.reset();
    rig.shell->release(0, replyWith(snapshot(99, 99)));  // dropped with its guard
    rig.settle();
    rig.shell->hold = false;
    EXPECT_EQ(rig.shell->deliver("vibeusage/changed", "null"), 1);  // still subscribed, but idle
    rig.poll.advance(20000);
    rig.settle();
    // The two calls are the first load and the one held above. Neither the late event nor the
    // elapsed time has added a third.
    EXPECT_EQ(rig.shell->calls.size(), 2u);
}

}  // namespace
}  // namespace vibeusage
