/*
 * Drives the module's model through a scripted shell and a clock the test advances by hand, and
 * counts sys.snapshot requests to see when it polls. Making a Rig loads once; showing the card
 * loads again and starts the waits, so counts begin at one, or at two with a card on screen.
 * Events and held answers play the shell's side, up to the point where the module is destroyed
 * under them.
 */
#include "SysTestKit.h"

#include "SysSettingsValue.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace sysmon {
namespace {

using test::Rig;

// A missing, null, text or fractional period falls back to 2, and so do settings that are no
// object. Whole numbers are taken even when written as 5.0, and those below 1 are raised to 1.
TEST(SysModelTest, ThePeriodComesFromTheSettingsWithTwoSecondsAsFallbackAndOneAsFloor) {
    struct Case {
        const char* settings;
        std::int64_t period;
    } cases[] = {
        {"{}", 2},
        {R"({"refreshSec":null})", 2},
        {R"({"refreshSec":"3"})", 2},
        {R"({"refreshSec":2.5})", 2},
        {R"({"refreshSec":0})", 1},
        {R"({"refreshSec":-4})", 1},
        {R"({"refreshSec":30})", 30},
        {R"({"refreshSec":5.0,"other":"x"})", 5},
        {"[]", 2},
    };
    for (const Case& c : cases) {
        Rig rig(c.settings);
        EXPECT_EQ(rig.model().refreshSec(), c.period) << c.settings;
    }
}

// Start and showing make two requests at time 0. The wait is 3000 ms, so the third comes at
// exactly 3000, and 9000 ms more bring three others, six in all.
TEST(SysModelTest, LoadsAtOnceThenOneRequestPerPeriodWhileTheCardIsShown) {
    Rig rig(R"({"refreshSec":3})");
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 1);
    EXPECT_FALSE(rig.shell->calls[0].params.has_value());
    auto card = rig.shownCard();
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 2);
    rig.delays.advance(2999);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 2);
    rig.delays.advance(1);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 3);
    rig.delays.advance(9000);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 6);
}

TEST(SysModelTest, NoRequestWhileNothingIsShownAndAFreshSampleWhenTheCardAppears) {
    Rig rig(R"({"refreshSec":2})");
    // The panel is the card's parent, so it decides whether the card is visible and deletes it
    // when it goes.
    auto panel = std::make_unique<QWidget>();
    QWidget* card = rig.module->makeCard();
    card->setParent(panel.get());
    rig.delays.advance(60000);  // made but never shown
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 1);

    panel->show();
    rig.settle();
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 2);  // at once, not a period later
    rig.delays.advance(2000);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 3);

    panel->hide();  // the card itself is never hidden, only its window
    rig.delays.advance(60000);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 3);

    // Shown again halfway through a period: the wait from before the hide polls no more.
    panel->show();
    // The show above made request 4 and the one below makes 5. Had the first wait survived, it
    // would fire 1000 ms later; the 1999 ms step shows that only the newest wait counts.
    rig.delays.advance(1000);
    panel->hide();
    panel->show();
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 5);
    rig.delays.advance(1999);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 5);
    rig.delays.advance(1);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 6);

    panel.reset();  // a destroyed card stops the polling too
    rig.delays.advance(60000);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 6);
}

// The third request ends the old 1000 ms wait, and the fourth comes 10,000 ms after it, not after
// the change.
TEST(SysModelTest, ANewPeriodCountsFromTheNextWaitOn) {
    Rig rig(R"({"refreshSec":1})");
    auto card = rig.shownCard();  // the load at start and the one on showing
    rig.model().setRefresh(10);
    ASSERT_EQ(rig.shell->patches.size(), 1u);
    EXPECT_EQ(zent::JSONValue::parse(rig.shell->patches[0]), zent::JSONValue::parse(R"({"refreshSec":10})"));
    EXPECT_EQ(rig.model().refreshSec(), 10);

    rig.delays.advance(1000);  // the running 1-s wait is not cut short
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 3);
    rig.delays.advance(9999);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 3);
    rig.delays.advance(1);
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 4);
}

// No card is shown here, so each added request comes from an event and not from a poll.
TEST(SysModelTest, UpAndWakeLoadOnceMoreWhileSettingsChangedOnlyRereadsThePeriod) {
    Rig rig;
    rig.event("up");
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 2);
    rig.event("wake");
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 3);

    QSignalSpy period(&rig.model(), &SysModel::refreshSecChanged);
    rig.shell->settings = R"({"refreshSec":5})";
    rig.event("settingsChanged");
    EXPECT_EQ(rig.shell->count("sys.snapshot"), 3);
    EXPECT_EQ(rig.model().refreshSec(), 5);
    rig.event("settingsChanged");  // the same value again is not announced
    EXPECT_EQ(period.count(), 1);
}

TEST(SysModelTest, OnlyAGoodAnswerReplacesTheSampleAndOnlyARealChangeIsAnnounced) {
    // Without a first sample the rig scripts no answer for sys.snapshot, so the model starts
    // empty.
    Rig rig("{}", std::nullopt);  // the backend answers null
    EXPECT_FALSE(rig.model().snap().has_value());
    QSignalSpy changed(&rig.model(), &SysModel::snapChanged);

    SysSnapshot first = test::sample();
    rig.shell->queued["sys.snapshot"].push_back(test::replyWith(first));
    rig.model().load();
    rig.settle();
    ASSERT_TRUE(rig.model().snap().has_value());
    EXPECT_EQ(*rig.model().snap(), first);
    EXPECT_EQ(changed.count(), 1);

    test::Answer unusable[] = {
        test::failure(), test::reply("null"), {R"({"cpu":1})", {}, false},  // a sample without its other figures
        test::replyWith(first),                                      // equal: no redraw
    };
    for (const test::Answer& answer : unusable) {
        rig.shell->queued["sys.snapshot"].push_back(answer);
        rig.model().load();
        rig.settle();
        EXPECT_EQ(*rig.model().snap(), first) << answer.result.value_or("error");
    }
    EXPECT_EQ(changed.count(), 1);

    SysSnapshot next = first;
    next.disks[1].used += 1;  // a nested field counts
    rig.shell->queued["sys.snapshot"].push_back(test::replyWith(next));
    rig.model().load();
    rig.settle();
    EXPECT_EQ(changed.count(), 2);
}

TEST(SysModelTest, OverlappingLoadsLetTheLastAnswerWin) {
    Rig rig;
    auto card = rig.shownCard();  // so that a poll wait is pending too
    // Held only after the card is up, so that the two loads below are the only ones held.
    rig.shell->hold = true;
    rig.model().load();
    rig.event("wake");
    ASSERT_EQ(rig.shell->held.size(), 2u);
    SysSnapshot a = test::sample(10), b = test::sample(20);
    // The second request is answered first with 10, then the first with 20. The model ends at 20,
    // so arrival order decides, not request order.
    test::ScriptedBackend::deliverAnswer(test::replyWith(a), rig.shell->held[1].second);
    test::ScriptedBackend::deliverAnswer(test::replyWith(b), rig.shell->held[0].second);
    rig.settle();
    EXPECT_EQ(rig.model().snap()->cpu, 20);
}

// The model takes the new period itself and does not depend on the shell accepting the patch.
TEST(SysModelTest, ARefusedPatchIsDroppedAndThePeriodStillChanges) {
    Rig rig;
    rig.shell->refusePatches = true;
    EXPECT_NO_THROW(rig.model().setRefresh(5));
    EXPECT_EQ(rig.model().refreshSec(), 5);
}

TEST(SysModelTest, AnswersEventsAndWaitsAfterTheBundleIsGoneDoNothing) {
    Rig rig;
    auto card = rig.shownCard();  // so that a poll wait is pending too
    rig.shell->hold = true;
    rig.model().load();
    auto pending = rig.shell->held.back().second;
    std::size_t before = rig.shell->calls.size();
    // The card is still on screen when its module goes, and one answer and one wait are still
    // open.
    rig.module.reset();
    test::ScriptedBackend::deliverAnswer(test::replyWith(test::sample()), pending);
    for (const char* event : {"up", "wake", "settingsChanged"}) rig.event(event);
    rig.event("windowShown", R"("ports")");
    rig.delays.advance(60'000);
    EXPECT_EQ(rig.shell->calls.size(), before);
}

TEST(SysModelTest, LongPeriodsWaitAsLongAsATimerHolds) {
    // Beyond 2^31-1 ms a Qt timer's count overflows; such a period waits about 24.8 days.
    for (const char* settings : {R"({"refreshSec":2592000})", R"({"refreshSec":9223372036854775807})"}) {
        Rig rig(settings);
        auto card = rig.shownCard();
        // 2,592,000 s is 2,592,000,000 ms, above 2,147,483,647, so it is cut to 2,147,483 whole
        // seconds. The largest 64-bit period would overflow already when multiplied by 1000, so
        // the limit has to be applied before that.
        EXPECT_EQ(rig.delays.lastWait(), std::chrono::milliseconds(2'147'483'000)) << settings;
    }
    Rig rig(R"({"refreshSec":7})");
    auto card = rig.shownCard();
    EXPECT_EQ(rig.delays.lastWait(), std::chrono::milliseconds(7000));
}

// An unset period leaves its key out instead of writing null.
TEST(SysSettingsValueTest, WritesOnlyThePeriodItHolds) {
    EXPECT_EQ(zent::encodeJSON(SysSettingsValue{}), "{}");
    EXPECT_EQ(zent::encodeJSON(SysSettingsValue{3}), R"({"refreshSec":3})");
}

TEST(SysModuleTest, OffersTheCardTheSettingsAndOnlyThePortsWindow) {
    Rig rig;
    std::unique_ptr<QWidget> card(rig.module->makeCard());
    std::unique_ptr<QWidget> settings(rig.module->makeSettings());
    std::unique_ptr<QWidget> ports(rig.module->makeWindowContent("ports"));
    EXPECT_NE(card, nullptr);
    EXPECT_NE(settings, nullptr);
    EXPECT_NE(ports, nullptr);
    EXPECT_EQ(rig.module->makeWindowContent("history"), nullptr);
    EXPECT_EQ(rig.module->makeWidget(), nullptr);

    // Counted after the views are made, so that only the two actions could raise it.
    std::size_t calls = rig.shell->calls.size();
    rig.module->handle(zent::ModuleAction::cardButton("ports"));
    rig.module->handle(zent::ModuleAction::hotkey("ports"));
    rig.settle();
    EXPECT_EQ(rig.shell->calls.size(), calls);
    EXPECT_TRUE(rig.shell->windowOps.empty());
}

}  // namespace
}  // namespace sysmon
