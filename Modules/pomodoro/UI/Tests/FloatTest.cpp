/*
 * Tests the floating window's content against a scripted shell that records the sizes, window
 * operations and backend calls it receives. Snapshots go in through the model and change the look;
 * each look has its own height, which the view requests from the shell. Some tests use the view
 * alone and read those requests, while one puts it into a window that obeys them. Time comes from
 * the rig's clock and timers, except for redraws and fades, which are awaited in real time. The
 * rig is declared first in each test because the view refers to its model.
 */
#include "PomoTestKit.h"

#include "FloatMini.h"
#include "NumberEdit.h"
#include "PomoColors.h"
#include "PomoFloat.h"
#include "PomoSeg.h"
#include "StepKey.h"

#include "ZentKit/Motion/ZentMotion.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QTest>

namespace pomodoro {
namespace {

using test::ModelRig;
using test::child;

// The search is confined to one row because the rows use the same two names for their keys.
QWidget* key(QWidget& view, const char* row, const char* which) {
    return child<QWidget>(view, row)->findChild<QWidget*>(which);
}

// Returns the heights of all requests since the rig was made, in order, so an expected list grows
// through a test. On the way it checks that each request is for the floating window and keeps the
// width of 220.
std::vector<double> heights(const test::ScriptedBackend& shell) {
    std::vector<double> out;
    for (const auto& [name, size] : shell.sizes) {
        EXPECT_EQ(name, "float");
        EXPECT_EQ(size.width(), 220);
        out.push_back(size.height());
    }
    return out;
}

TEST(PomoFloatTest, AsksForItsHeightOnFirstShowAndOnEveryChangeOfLook) {
    ModelRig rig;
    PomoFloat view(*rig.model);
    EXPECT_TRUE(rig.shell->sizes.empty());  // not while the shell is still building the window
    view.show();
    EXPECT_EQ(heights(*rig.shell), std::vector<double>({117}));

    QTest::mouseClick(child<QWidget>(view, "pomo-new"), Qt::LeftButton);
    // Multi mode adds the rest and rounds rows, which raises the form from 185 to 261; going back
    // to single takes the same 76 off again.
    QTest::mouseClick(child<PomoSeg>(view, "pomo-mode")->segment(1), Qt::LeftButton);
    EXPECT_TRUE(child<QWidget>(view, "pomo-rounds")->isVisible());
    QTest::mouseClick(child<PomoSeg>(view, "pomo-mode")->segment(0), Qt::LeftButton);
    EXPECT_FALSE(child<QWidget>(view, "pomo-rounds")->isVisible());
    EXPECT_EQ(heights(*rig.shell), std::vector<double>({117, 185, 261, 185}));

    // It arrives while the form is open and requests no new height. Its phase and label must not
    // count: after the cancel the view is idle, not running.
    PomoSnapshot lookalike = test::idleSnap();  // inactive, whatever else it says
    lookalike.phase = "work";
    lookalike.label = "旧任务";
    rig.answerNext("pomo.snapshot", lookalike);
    rig.model->load();
    rig.settle();
    QTest::mouseClick(child<QWidget>(view, "pomo-cancel"), Qt::LeftButton);
    EXPECT_EQ(view.look(), PomoFloat::Look::idle);

    PomoSnapshot running = test::runningSnap(rig.clock.nowMs(), 60'000);
    rig.answerNext("pomo.snapshot", running);
    rig.model->load();
    rig.settle();
    running.phase = "done";
    rig.answerNext("pomo.snapshot", running);
    rig.model->load();
    rig.settle();
    // The three new requests are 117 for the cancelled form, 143 for the running timer and 155 for
    // the finished one.
    EXPECT_EQ(heights(*rig.shell), std::vector<double>({117, 185, 261, 185, 117, 143, 155}));
    EXPECT_EQ(view.sizeHint(), QSize(220, 155));
}

// The window as the shell makes it: a top-level widget whose layout holds the content, resized
// to whatever size the content asks for.
struct ShellWindow {
    QWidget window;
    PomoFloat* view;
    // The window's layout takes over the view, so the bare pointer stays valid as long as the
    // window does. The callback holds this object's address, so the rig may request sizes only
    // while it lives.
    explicit ShellWindow(ModelRig& rig) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PomoFloat(*rig.model);
        layout->addWidget(view);
        window.resize(220, 117);
        rig.shell->resizeWindow = [this](QSizeF size) { window.resize(size.toSize()); };
    }
};

TEST(PomoFloatTest, TheWindowEndsAtTheAskedSizeAfterEveryChangeOfLook) {
    ModelRig rig;
    ShellWindow shell(rig);
    shell.window.show();
    QWidget& view = *shell.view;
    // Compares four things with one height: what the view wants, the window, the view inside it
    // and the least its layout needs. Events are processed first because layout changes may still
    // be waiting; `when` names the step in a failure and in the picture's file name.
    auto expectSize = [&](int height, const char* when) {
        QApplication::processEvents();
        EXPECT_EQ(shell.view->desiredHeight(), height) << when;
        EXPECT_EQ(shell.window.size(), QSize(220, height)) << when;
        EXPECT_EQ(shell.view->size(), QSize(220, height)) << when;
        // The look's own content fits: nothing is pushed past the card's edge.
        EXPECT_LE(shell.view->layout()->minimumSize().height(), height) << when;
        // For a look at each state: ZENT_SNAPSHOT_DIR=/tmp/x saves the whole window as PNG.
        if (const char* dir = std::getenv("ZENT_SNAPSHOT_DIR")) {
            // Spaces become hyphens and commas go, so the step "form, 多轮" at its size gives
            // float-220x261-form-多轮.png.
            shell.window.grab().save(QStringLiteral("%1/float-%2x%3-%4.png")
                                         .arg(dir)
                                         .arg(shell.window.width())
                                         .arg(shell.window.height())
                                         .arg(QString::fromUtf8(when).replace(' ', '-').replace(',', "")));
        }
    };
    expectSize(117, "idle");
    QTest::mouseClick(child<QWidget>(view, "pomo-new"), Qt::LeftButton);
    expectSize(185, "form");
    QTest::mouseClick(child<PomoSeg>(view, "pomo-mode")->segment(1), Qt::LeftButton);
    expectSize(261, "form, 多轮");
    QTest::mouseClick(child<PomoSeg>(view, "pomo-mode")->segment(0), Qt::LeftButton);
    expectSize(185, "form, back to 单轮");
    // Cancelling straight from the tallest form has to give up both steps of height at once, from
    // 261 to 117.
    QTest::mouseClick(child<PomoSeg>(view, "pomo-mode")->segment(1), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(view, "pomo-cancel"), Qt::LeftButton);
    expectSize(117, "cancel from 多轮");

    PomoSnapshot running = test::runningSnap(rig.clock.nowMs(), 60'000);
    rig.answerNext("pomo.snapshot", running);
    rig.model->load();
    rig.settle();
    expectSize(143, "running");
    running.paused = true;
    rig.answerNext("pomo.snapshot", running);
    rig.model->load();
    rig.settle();
    expectSize(143, "paused");
    running.phase = "done";
    rig.answerNext("pomo.snapshot", running);
    rig.model->load();
    rig.settle();
    expectSize(155, "done");
    // The form can be opened over a finished run, which stays in the snapshot; that is why the
    // cancel below leads to 155 and not to the idle 117.
    QTest::mouseClick(child<QWidget>(view, "pomo-new-task"), Qt::LeftButton);
    QTest::mouseClick(child<PomoSeg>(view, "pomo-mode")->segment(1), Qt::LeftButton);
    expectSize(261, "new task, 多轮");

    // Queued early but meant for the end button: the cancel in between only closes the form and
    // leaves this answer unused.
    rig.answerNext("pomo.stop", test::idleSnap());
    QTest::mouseClick(child<QWidget>(view, "pomo-cancel"), Qt::LeftButton);
    expectSize(155, "back to the finished panel");
    QTest::mouseClick(child<QWidget>(view, "pomo-end"), Qt::LeftButton);
    rig.settle();
    expectSize(117, "stopped");
}

TEST(PomoFloatTest, StepKeysAndTypedNumbersStayInRange) {
    PomoSnapshot first = test::idleSnap();
    // Work is near its lower limit, rest is at its lowest and rounds are at their highest, so one
    // press of a key is enough to reach or test each limit.
    first.config = {3, 0, 99, "notify", false};
    ModelRig rig(first);
    PomoFloat view(*rig.model);
    view.show();
    QTest::mouseClick(child<QWidget>(view, "pomo-new"), Qt::LeftButton);
    QTest::mouseClick(child<PomoSeg>(view, "pomo-mode")->segment(1), Qt::LeftButton);

    QTest::mouseClick(key(view, "pomo-work", "minus"), Qt::LeftButton);
    EXPECT_EQ(view.form().work, 1);
    QTest::mouseClick(key(view, "pomo-rest", "minus"), Qt::LeftButton);
    EXPECT_EQ(view.form().rest, 0);
    QTest::mouseClick(key(view, "pomo-rounds", "plus"), Qt::LeftButton);
    EXPECT_EQ(view.form().rounds, 99);

    auto* work = child<QWidget>(view, "pomo-work")->findChild<NumberEdit*>();
    work->setText("598");
    // Return commits the 598 first; the plus key then steps from it and stops at 600 instead of
    // passing it.
    QTest::keyClick(work, Qt::Key_Return);
    QTest::mouseClick(key(view, "pomo-work", "plus"), Qt::LeftButton);
    EXPECT_EQ(view.form().work, 600);
    // This view limits a typed number as soon as it is committed, so the field itself turns to
    // 600. The card keeps the typed number and limits it at the start.
    work->setText("700");
    QTest::keyClick(work, Qt::Key_Return);
    EXPECT_EQ(work->text(), QStringLiteral("600"));
    EXPECT_EQ(view.look(), PomoFloat::Look::form);  // Return in a number field does not start
    EXPECT_FALSE(rig.lastStart());

    QTest::mouseClick(child<QWidget>(view, "pomo-start"), Qt::LeftButton);
    ASSERT_TRUE(rig.lastStart());
    EXPECT_EQ(rig.lastStart()->workMin, 600);
    EXPECT_EQ(rig.lastStart()->rounds, 99);
    // The form here sends no reminder with the start, even though the configuration names one.
    EXPECT_FALSE(rig.lastStart()->reminder.has_value());
    EXPECT_EQ(view.look(), PomoFloat::Look::idle);
}

TEST(PomoFloatTest, StartingWithoutASnapshotStillSendsTheStart) {
    // Unlike the card, this view offers the form before any snapshot has arrived, so a start must
    // work from the form's own defaults.
    ModelRig rig(std::nullopt);
    PomoFloat view(*rig.model);
    view.show();
    QTest::mouseClick(child<QWidget>(view, "pomo-new"), Qt::LeftButton);
    // The row is hidden in single mode but its field exists and can be found. The 0 committed
    // there is still limited and goes out as 1.
    auto* rounds = child<QWidget>(view, "pomo-rounds")->findChild<NumberEdit*>();
    rounds->setText("0");
    rounds->commit();
    // In the task field Return starts the timer, whereas in a number field it only commits.
    QTest::keyClick(child<QWidget>(view, "pomo-label-field"), Qt::Key_Return);
    ASSERT_TRUE(rig.lastStart());
    EXPECT_EQ(rig.lastStart()->label, std::optional<std::string>(""));
    EXPECT_EQ(rig.lastStart()->rounds, 1);
    EXPECT_EQ(rig.lastStart()->mode, std::optional<std::string>("single"));
}

TEST(PomoFloatTest, RunningControlsFollowTheSnapshotAndCloseOnlyHides) {
    // The end time leaves nothing, but a paused run counts by its stored remainder: 125 seconds
    // are shown as 02:05.
    PomoSnapshot paused = test::runningSnap(1'700'000'000'000, 0, "rest", "multi");
    paused.round = 3;
    paused.paused = true;
    paused.remainingMs = 125'000;
    ModelRig rig(paused);
    PomoFloat view(*rig.model);
    view.show();
    EXPECT_EQ(child<QLabel>(view, "pomo-phase")->text(), QStringLiteral("休息一下"));
    EXPECT_EQ(child<QLabel>(view, "pomo-round")->text(), QStringLiteral("3/4"));
    EXPECT_EQ(child<QLabel>(view, "pomo-countdown")->text(), QStringLiteral("02:05"));
    EXPECT_EQ(child<QLabel>(view, "pomo-countdown")->palette().color(QPalette::WindowText), restBlue().current());
    // The button is looked up once and used again after the next snapshot: the view changes its
    // text and icon and does not replace it.
    auto* pause = child<FloatMini>(view, "pomo-pause");
    EXPECT_EQ(pause->text(), QStringLiteral("继续"));
    EXPECT_EQ(pause->symbol(), std::optional<std::string>("play"));
    EXPECT_EQ(child<FloatMini>(view, "pomo-skip")->text(), QString());
    EXPECT_EQ(child<FloatMini>(view, "pomo-skip")->toolTip(), QStringLiteral("跳过"));
    EXPECT_EQ(child<FloatMini>(view, "pomo-stop")->toolTip(), QStringLiteral("结束"));
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(rig.shell->calls.back().method, "pomo.resume");

    PomoSnapshot single = test::runningSnap(rig.clock.nowMs(), 60'000);
    rig.answerNext("pomo.snapshot", single);
    rig.model->load();
    rig.settle();
    EXPECT_FALSE(child<QLabel>(view, "pomo-round")->isVisible());
    EXPECT_EQ(pause->text(), QStringLiteral("暂停"));
    EXPECT_EQ(child<QLabel>(view, "pomo-phase")->text(), QStringLiteral("专注中"));

    // Closing must add one hide for the window and no backend call, so the timer itself goes on.
    std::size_t calls = rig.shell->calls.size();
    QTest::mouseClick(child<QWidget>(view, "pomo-close"), Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(rig.shell->windowOpsFor("float"), std::vector<zent::WindowOp>{zent::WindowOp::hide});
    EXPECT_EQ(rig.shell->calls.size(), calls);
}

TEST(PomoFloatTest, TheCountdownIsRedrawnOnlyWhileTheWindowIsOnScreen) {
    // The start time is written out because the snapshot exists before the rig; it has to match
    // the start of the rig's clock for 13:59 to appear below.
    ModelRig rig(test::runningSnap(1'700'000'000'000, 15 * 60 * 1000));
    PomoFloat view(*rig.model);
    ASSERT_EQ(view.look(), PomoFloat::Look::running);
    EXPECT_FALSE(view.ticking());
    view.show();
    EXPECT_TRUE(view.ticking());
    view.hide();
    EXPECT_FALSE(view.ticking());

    rig.clock.advance(61'000);
    view.show();
    EXPECT_TRUE(view.ticking());
    EXPECT_EQ(child<QLabel>(view, "pomo-countdown")->text(), QStringLiteral("13:59"));

    // Being visible is not enough to tick: once the snapshot is idle there is nothing to count
    // down.
    rig.answerNext("pomo.snapshot", test::idleSnap());  // the run ends while shown
    rig.model->load();
    rig.settle();
    EXPECT_FALSE(view.ticking());
}

TEST(PomoFloatTest, AFlashLightsTheEdgeUntilItEnds) {
    // The setting is static and would carry over to later tests; it is put back to nullopt below,
    // before the second half checks the fade.
    zent::ZentMotion::setReduceMotion(true);  // the edge jumps instead of fading
    ModelRig rig(test::runningSnap(1'700'000'000'000, 60'000));
    PomoFloat view(*rig.model);
    view.show();
    EXPECT_EQ(view.flashEdge(), 0);
    rig.shell->deliver("pomodoro/flash", "{}");
    EXPECT_EQ(view.flashEdge(), 2.5);
    // The flash runs on the rig's timers, so it can be ended at once by moving them 2.2 seconds
    // on.
    rig.timers.advance(2200);
    EXPECT_EQ(view.flashEdge(), 0);
    zent::ZentMotion::setReduceMotion(std::nullopt);

    // With motion, the edge fades in over a quarter second.
    rig.shell->deliver("pomodoro/flash", "{}");
    // Right after the message the edge must still be short of its full 2.5; with reduced motion it
    // was there at this point.
    EXPECT_LT(view.flashEdge(), 2.5);
    EXPECT_TRUE(zent::test::waitUntil([&] { return view.flashEdge() == 2.5; }, 1000));
}

}  // namespace
}  // namespace pomodoro
