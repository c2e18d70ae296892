/*
 * Checks when the model fetches, what it accepts and what it announces, by counting the calls a
 * scripted shell receives while a fake clock is moved by hand. The counts are cumulative:
 * constructing a Rig already accounts for one battery.snapshot, and showing a card adds another
 * and starts the pauses. Signal spies are attached after that first load, so they count later
 * changes only.
 */
#include "BatteryTestKit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace battery {
namespace {

using test::Rig;

TEST(BatteryModelTest, PollsWhenShownThenEveryRefreshSecButNeverMoreOftenThanFiveSeconds) {
    // pause is the expected wait in seconds: 30 when refreshSec is unset or the record is
    // unusable, otherwise the stored value but at least 5, so 1 and -3 both give 5.
    struct Case {
        const char* settings;
        std::int64_t pause;
    } cases[] = {
        {"{}", 30},
        {R"({"refreshSec":null})", 30},
        {R"({"refreshSec":1})", 5},
        {R"({"refreshSec":5})", 5},
        {R"({"refreshSec":-3})", 5},
        {R"({"refreshSec":6})", 6},
        {R"({"refreshSec":300})", 300},
        {R"({"refreshSec":"30","preventSleep":true})", 30},  // one wrong key empties the record
    };
    for (const Case& c : cases) {
        Rig rig(c.settings);
        EXPECT_EQ(rig.shell->count("battery.snapshot"), 1) << c.settings;
        auto card = rig.shownCard();
        EXPECT_EQ(rig.shell->count("battery.snapshot"), 2) << c.settings;
        // One millisecond short of the pause nothing may go out; for 30 seconds that is 29999, and
        // the next step to 30000 brings the third call.
        rig.delays.advance(c.pause * 1000 - 1);
        EXPECT_EQ(rig.shell->count("battery.snapshot"), 2) << c.settings;
        rig.delays.advance(1);
        EXPECT_EQ(rig.shell->count("battery.snapshot"), 3) << c.settings;
        rig.delays.advance(c.pause * 1000);
        EXPECT_EQ(rig.shell->count("battery.snapshot"), 4) << c.settings;
    }
}

TEST(BatteryModelTest, ANewIntervalCountsFromTheNextPauseOn) {
    Rig rig(R"({"refreshSec":300})");
    auto card = rig.shownCard();  // the load at start and the one on showing
    rig.shell->settings = R"({"refreshSec":10})";
    rig.event("settingsChanged");
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 2);  // re-reading the settings fetches nothing
    // The pause already running keeps its 300 seconds; the 10 seconds are picked up only when the
    // poll at its end starts the next one.
    rig.delays.advance(299'999);
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 2);
    rig.delays.advance(1);
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 3);
    rig.delays.advance(10'000);
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 4);
}

TEST(BatteryModelTest, NoPollWhileTheCardIsHiddenButTheBackendsChangesStillArrive) {
    Rig rig(R"({"refreshSec":5})");
    auto panel = std::make_unique<QWidget>();
    QWidget* card = rig.module->makeCard();
    // The panel now owns the card, so showing, hiding and deleting the panel does the same to the
    // card.
    card->setParent(panel.get());
    rig.delays.advance(600'000);  // made but never shown
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 1);
    rig.event("changed");  // the level shown elsewhere keeps up by the backend's event
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 2);

    panel->show();
    rig.settle();
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 3);  // at once, not a pause later
    rig.delays.advance(5000);
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 4);

    panel->hide();
    rig.delays.advance(600'000);
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 4);

    // Shown again halfway through a pause: the pause from before the hide polls no more.
    panel->show();
    rig.delays.advance(2500);
    panel->hide();
    panel->show();
    // Each of the two shows fetched at once, taking 4 to 6. The first show's pause had 2500 ms
    // left, so if it were still live it would fire within the 4999 that follow.
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 6);
    rig.delays.advance(4999);
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 6);
    rig.delays.advance(1);
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 7);

    panel.reset();  // a destroyed card stops the polling too
    rig.delays.advance(600'000);
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 7);
}

TEST(BatteryModelTest, UpChangedAndWakeEachFetchOnce) {
    Rig rig;
    int expected = 1;
    for (const char* event : {"up", "changed", "wake"}) {
        rig.event(event);
        EXPECT_EQ(rig.shell->count("battery.snapshot"), ++expected) << event;
    }
}

TEST(BatteryModelTest, SettingsOfTheWrongShapeReadAsEmpty) {
    for (const char* settings : {R"({"refreshSec":"30","preventSleep":true})", R"({"preventSleep":1})", "[]", "not json"}) {
        Rig rig(settings);
        EXPECT_EQ(rig.model().cfg(), BatteryCfg{}) << settings;
    }
    // A null key reads as unset and an unknown one is ignored; neither empties the record as a
    // wrong type does.
    Rig rig(R"({"preventSleep":true,"offlineMin":null,"other":3})");
    EXPECT_EQ(rig.model().cfg(), (BatteryCfg{true, std::nullopt, std::nullopt}));
}

TEST(BatteryModelTest, OnlyAGoodAnswerReplacesTheSnapshotAndOnlyARealChangeIsAnnounced) {
    Rig rig("{}", std::nullopt);
    EXPECT_FALSE(rig.model().snap().has_value());
    QSignalSpy changed(&rig.model(), &BatteryModel::snapChanged);
    BatterySnapshot good = test::snapshot(test::internal(64, "charging", 91, 40), {{"MX Keys", 80, "keyboard", true}});
    rig.take(good);
    EXPECT_EQ(changed.count(), 1);

    // The last entry is a usable answer equal to the snapshot already held, so it must not be
    // announced again; the three before it must leave the old snapshot in place.
    test::Answer unusable[] = {
        {"null", {}, false}, test::failure(),
        {R"({"peripherals":[{"name":"x","percent":"5","kind":"mouse","online":true}]})", {}, false},
        test::replyWith(good),
    };
    for (const test::Answer& answer : unusable) {
        rig.shell->queued["battery.snapshot"].push_back(answer);
        rig.model().load();
        rig.settle();
        EXPECT_EQ(*rig.model().snap(), good) << answer.result.value_or("error");
    }
    EXPECT_EQ(changed.count(), 1);

    // One flag on one peripheral is enough to count as a change.
    BatterySnapshot offline = good;
    offline.peripherals[0].online = false;
    rig.take(offline);
    EXPECT_EQ(changed.count(), 2);
}

TEST(BatteryModelTest, AWriteSendsOneKeyAndReadsTheSettingsBack) {
    Rig rig(R"({"refreshSec":30})");
    QSignalSpy changed(&rig.model(), &BatteryModel::cfgChanged);
    // The fields stand in the order preventSleep, refreshSec, offlineMin, and an empty one is left
    // out: the patch holds offlineMin only, and the stored 30 seconds survive the write.
    rig.model().write(BatteryCfg{std::nullopt, std::nullopt, 15});
    ASSERT_EQ(rig.shell->patches.size(), 1u);
    EXPECT_EQ(rig.shell->patches[0], R"({"offlineMin":15})");
    EXPECT_EQ(rig.model().cfg(), (BatteryCfg{std::nullopt, 30, 15}));
    EXPECT_EQ(changed.count(), 1);

    rig.model().write(BatteryCfg{true, std::nullopt, std::nullopt});
    EXPECT_EQ(rig.shell->patches.back(), R"({"preventSleep":true})");
    EXPECT_EQ(rig.model().cfg().preventSleep, std::optional<bool>(true));
    EXPECT_EQ(rig.shell->count("battery.snapshot"), 1);  // nothing goes to the backend
}

TEST(BatteryModelTest, ARefusedWriteLeavesWhatTheShellHolds) {
    Rig rig(R"({"offlineMin":60})");
    // write() swallows the refusal: cfg() stays at 60, and since nothing changed no signal is
    // sent.
    rig.shell->refusePatches = true;
    QSignalSpy changed(&rig.model(), &BatteryModel::cfgChanged);
    EXPECT_NO_THROW(rig.model().write(BatteryCfg{std::nullopt, std::nullopt, 5}));
    EXPECT_EQ(rig.model().cfg().offlineMin, std::optional<std::int64_t>(60));
    EXPECT_EQ(changed.count(), 0);
}

TEST(BatteryModelTest, AnswersEventsAndPausesAfterTheBundleIsGoneDoNothing) {
    Rig rig;
    auto card = rig.shownCard();  // so that a pause is pending too
    // The rig still holds the shell, so events can be delivered after the module is destroyed; the
    // shell's whole call list is compared, not just the snapshot count.
    std::size_t before = rig.shell->calls.size();
    rig.module.reset();
    for (const char* event : {"up", "changed", "wake", "settingsChanged"}) rig.event(event);
    rig.delays.advance(600'000);
    EXPECT_EQ(rig.shell->calls.size(), before);
}

TEST(BatteryCfgTest, WritesOnlyTheKeysThatAreSet) {
    EXPECT_EQ(zent::encodeJSON(BatteryCfg{}), "{}");
    // false and 0 are set values and are written; only an empty optional drops its key.
    EXPECT_EQ(zent::encodeJSON(BatteryCfg{false, std::nullopt, 0}), R"({"offlineMin":0,"preventSleep":false})");
    EXPECT_EQ(zent::decodeJSON<BatteryCfg>(R"({"refreshSec":null})"), BatteryCfg{});
}

TEST(BatteryModuleTest, OffersACardAndASettingsPageOnly) {
    Rig rig;
    std::unique_ptr<QWidget> card(rig.module->makeCard());
    std::unique_ptr<QWidget> settings(rig.module->makeSettings());
    EXPECT_NE(card, nullptr);
    EXPECT_NE(settings, nullptr);
    // Module overrides only makeCard and makeSettings, so these two answers come from the base
    // class.
    EXPECT_EQ(rig.module->makeWidget(), nullptr);
    EXPECT_EQ(rig.module->makeWindowContent("battery"), nullptr);
}

}  // namespace
}  // namespace battery
