/*
 * Drives a real PomoCard against a scripted backend and a clock the test moves by hand. A test
 * queues the answer to a backend method, lets the model load and settles the rig; the card then
 * follows the new snapshot, and the test reads its labels, look and form. In the other direction
 * it clicks or types and inspects the calls the rig recorded. Answers have to be queued before the
 * request that uses them, and the rig is declared before the card so that the model outlives it.
 */
#include "PomoTestKit.h"

#include "ElidedLabel.h"
#include "PomoBar.h"
#include "PomoBtn.h"
#include "PomoCard.h"
#include "PomoInput.h"
#include "PomoNumField.h"
#include "PomoSeg.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace pomodoro {
namespace {

using test::ModelRig;
using test::child;
using zent::ZentTheme;

// The click lands in the middle of the named child and is handled before this returns, so the
// result can be checked on the next line.
void click(QWidget& view, const char* name) {
    QTest::mouseClick(child<QWidget>(view, name), Qt::LeftButton);
}

TEST(PomoCardTest, LoadingThenAddThenFormThenBackOnCancel) {
    ModelRig rig(std::nullopt);
    PomoCard card(*rig.model);
    card.show();
    EXPECT_EQ(card.look(), PomoCard::Look::loading);
    EXPECT_EQ(child<QLabel>(card, "pomo-loading")->text(), QStringLiteral("\u2026"));
    EXPECT_FALSE(child<QWidget>(card, "pomo-add")->isVisible());  // nothing starts before a snapshot

    // The card was built without a snapshot; this first one moves it from loading to add with no
    // action by the user.
    rig.answerNext("pomo.snapshot", test::idleSnap());
    rig.model->load();
    rig.settle();
    EXPECT_EQ(card.look(), PomoCard::Look::add);
    click(card, "pomo-add");
    EXPECT_EQ(card.look(), PomoCard::Look::form);
    click(card, "pomo-cancel");
    EXPECT_EQ(card.look(), PomoCard::Look::add);
}

TEST(PomoCardTest, TheFirstConfigurationSeedsTheFormOnlyOnce) {
    PomoSnapshot first = test::idleSnap();
    // The numbers are work, rest and rounds, all chosen so that a form seeded from them can be
    // told from the second configuration below.
    first.config = {30, 10, 2, "notify", true};
    ModelRig rig(first);
    PomoCard card(*rig.model);
    card.show();
    click(card, "pomo-add");
    EXPECT_EQ(child<PomoNumField>(card, "pomo-work")->edit()->text(), QStringLiteral("30"));
    EXPECT_EQ(card.form().reminder, "notify");
    EXPECT_TRUE(child<PomoSeg>(card, "pomo-reminder")->isSelected(0));

    // A second configuration that differs in each number and in the reminder. The form keeps 30,
    // so a reload cannot overwrite what the user may have changed since.
    PomoSnapshot later = first;
    later.config = {45, 15, 6, "visual", true};
    rig.answerNext("pomo.snapshot", later);
    rig.model->load();
    rig.settle();
    EXPECT_EQ(card.form().work, 30);
    EXPECT_EQ(child<PomoNumField>(card, "pomo-work")->edit()->text(), QStringLiteral("30"));
}

TEST(PomoCardTest, MultiModeShowsRestAndRoundsAndStartClamps) {
    ModelRig rig;
    PomoCard card(*rig.model);
    card.show();
    click(card, "pomo-add");
    EXPECT_FALSE(child<QWidget>(card, "pomo-rest")->isVisible());
    // Segment 1 is multi mode; rest appears only now because a single round has no use for it.
    QTest::mouseClick(child<PomoSeg>(card, "pomo-mode")->segment(1), Qt::LeftButton);
    EXPECT_TRUE(child<QWidget>(card, "pomo-rest")->isVisible());
    EXPECT_TRUE(child<QWidget>(card, "pomo-rounds")->isVisible());

    // setText() only fills the field; commit() hands the text to the form, as the end of an edit
    // would.
    auto type = [&](const char* field, const char* text) {
        NumberEdit* edit = child<PomoNumField>(card, field)->edit();
        edit->setText(text);
        edit->commit();
    };
    // Each number lies outside its range, and the limits apply to the request alone: 0 is sent as
    // 1, -3 as 0 and 150 as 99, while the form goes on holding the typed 0 for work.
    type("pomo-work", "0");
    type("pomo-rest", "-3");
    type("pomo-rounds", "150");
    click(card, "pomo-start");
    auto sent = rig.lastStart();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->workMin, 1);
    EXPECT_EQ(sent->restMin, 0);
    EXPECT_EQ(sent->rounds, 99);
    EXPECT_EQ(sent->mode, std::optional<std::string>("multi"));
    EXPECT_EQ(sent->label, std::optional<std::string>(""));
    EXPECT_EQ(sent->reminder, std::optional<std::string>("both"));
    // The form closed; the numbers and the mode wait for the next time.
    EXPECT_EQ(card.look(), PomoCard::Look::add);
    EXPECT_EQ(card.form().mode, "multi");
    EXPECT_EQ(card.form().work, 0);
}

TEST(PomoCardTest, ReturnStartsAndTheTaskTextIsEmptyNextTime) {
    ModelRig rig;
    rig.shell->queued["pomo.start"].push_back(test::failure());  // the form still closes
    PomoCard card(*rig.model);
    card.show();
    click(card, "pomo-add");
    auto* field = child<PomoInput>(card, "pomo-label-field");
    // The trailing space is deliberate: the label is sent as typed, without trimming.
    QTest::keyClicks(field, "read ");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(rig.lastStart());
    EXPECT_EQ(rig.lastStart()->label, std::optional<std::string>("read "));
    rig.settle();
    EXPECT_EQ(card.look(), PomoCard::Look::add);
    // The card reuses the same field when the form opens again, so the pointer taken above still
    // serves to see it emptied.
    click(card, "pomo-add");
    EXPECT_EQ(field->text(), QString());
}

TEST(PomoCardTest, TheActiveLookFollowsTheSnapshot) {
    ModelRig rig;
    PomoCard card(*rig.model);
    card.show();
    std::int64_t now = rig.clock.nowMs();

    PomoSnapshot rest = test::runningSnap(now, 15 * 60 * 1000, "rest", "multi");
    // Round 5 of 4 is out of step on purpose; the label holds the round down to the total and
    // shows 4/4.
    rest.round = 5;
    rest.rounds = 4;
    // Far too long for the card, so the title must be cut with an ellipsis while its tooltip keeps
    // the whole label.
    rest.label = std::string(200, 'x');
    rig.answerNext("pomo.snapshot", rest);
    rig.model->load();
    rig.settle();
    EXPECT_EQ(card.look(), PomoCard::Look::active);
    EXPECT_EQ(child<QLabel>(card, "pomo-round")->text(), QStringLiteral("4/4"));
    EXPECT_EQ(child<QLabel>(card, "pomo-chip")->text(), QStringLiteral("休息"));
    EXPECT_EQ(child<QLabel>(card, "pomo-countdown")->text(), QStringLiteral("15:00"));
    EXPECT_EQ(child<QLabel>(card, "pomo-countdown")->palette().color(QPalette::WindowText), QColor(10, 132, 255));
    EXPECT_EQ(child<PomoBar>(card, "pomo-bar")->fillColor(), QColor(10, 132, 255));
    EXPECT_DOUBLE_EQ(card.share(), 0.6);
    auto* title = child<ElidedLabel>(card, "pomo-title");
    EXPECT_TRUE(title->shownText().endsWith(QStringLiteral("…")));
    EXPECT_EQ(title->toolTip(), QString::fromStdString(rest.label));

    // Counting down on the wall clock, with nothing sent.
    int calls = static_cast<int>(rig.shell->calls.size());
    // 900 seconds less 61 leave 839, shown as 13:59. The wait gives the card's own ticking up to a
    // second of real time to redraw.
    rig.clock.advance(61'000);
    EXPECT_TRUE(zent::test::waitUntil([&] { return child<QLabel>(card, "pomo-countdown")->text() == QStringLiteral("13:59"); }, 1000));
    EXPECT_EQ(static_cast<int>(rig.shell->calls.size()), calls);

    // The end time is one second ahead but the run is paused with 90 seconds left, so 01:30 proves
    // that the stored remainder counts and not the end time.
    PomoSnapshot single = test::runningSnap(rig.clock.nowMs(), 1000);
    // A phase without a length has no share to compute; the bar must get 0.
    single.phaseTotalMs = 0;
    single.paused = true;
    single.remainingMs = 90'000;
    rig.answerNext("pomo.snapshot", single);
    rig.model->load();
    rig.settle();
    EXPECT_FALSE(child<QLabel>(card, "pomo-round")->isVisible());
    EXPECT_EQ(child<QLabel>(card, "pomo-chip")->text(), QStringLiteral("专注"));
    EXPECT_EQ(child<QLabel>(card, "pomo-countdown")->palette().color(QPalette::WindowText), ZentTheme::primary().current());
    EXPECT_EQ(child<PomoBar>(card, "pomo-bar")->fillColor(), ZentTheme::accent().current());
    EXPECT_EQ(card.share(), 0.0);
    auto* pause = child<PomoBtn>(card, "pomo-pause");
    EXPECT_EQ(pause->label().icon, "play");
    EXPECT_EQ(pause->toolTip(), QStringLiteral("继续"));
    rig.clock.advance(5000);
    // Real time passes as well as the rig's clock, so that a tick still running would have had its
    // chance to change the label.
    zent::test::spin(10);
    QTest::qWait(300);
    EXPECT_EQ(child<QLabel>(card, "pomo-countdown")->text(), QStringLiteral("01:30"));  // frozen while paused
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(rig.shell->calls.back().method, "pomo.resume");
}

TEST(PomoCardTest, TheCountdownIsRedrawnOnlyWhileTheCardIsOnScreen) {
    // The snapshot is built before the rig exists, so its start time is written out and has to
    // match the time at which the rig's clock begins; otherwise the 13:59 below would not come
    // out.
    ModelRig rig(test::runningSnap(1'700'000'000'000, 15 * 60 * 1000));
    QWidget panel;
    // The panel owns the card and, declared after the rig, deletes it while the model is still
    // there.
    auto* card = new PomoCard(*rig.model, &panel);
    ASSERT_EQ(card->look(), PomoCard::Look::active);
    EXPECT_FALSE(card->ticking());  // counting down, but never shown
    panel.show();
    EXPECT_TRUE(card->ticking());
    panel.hide();  // the card goes with its panel
    EXPECT_FALSE(card->ticking());

    rig.clock.advance(61'000);
    panel.show();  // up to the clock at once, before the first tick
    EXPECT_TRUE(card->ticking());
    EXPECT_EQ(child<QLabel>(*card, "pomo-countdown")->text(), QStringLiteral("13:59"));
}

TEST(PomoCardTest, TheFinishedRunOffersAnotherRoundOrTheEnd) {
    // A finished run is still active in the snapshot; only its phase separates it from a running
    // one, whatever time it has left.
    PomoSnapshot done = test::runningSnap(0, 0);
    done.phase = "done";
    ModelRig rig(done);
    PomoCard card(*rig.model);
    card.show();
    EXPECT_EQ(child<QLabel>(card, "pomo-chip")->text(), QStringLiteral("完成"));
    EXPECT_EQ(child<QLabel>(card, "pomo-chip")->palette().color(QPalette::WindowText), ZentTheme::good().current());
    EXPECT_TRUE(child<QLabel>(card, "pomo-done-text")->isVisible());
    EXPECT_FALSE(child<QLabel>(card, "pomo-countdown")->isVisible());
    click(card, "pomo-restart");
    EXPECT_EQ(rig.shell->calls.back().method, "pomo.restart");
    click(card, "pomo-end");
    EXPECT_EQ(rig.shell->calls.back().method, "pomo.stop");
}

}  // namespace
}  // namespace pomodoro
