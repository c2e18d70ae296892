// Note windows over the real backend: the ways unsaved or appended text used to get lost.
#include "NoteLiveBackend.h"

#include "NoteEditor.h"
#include "NotePanel.h"
#include "NoteRootView.h"
#include "NoteTextView.h"
#include "NoteTitleBar.h"
#include "NoteWinState.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace note::test {
namespace {

const std::chrono::milliseconds saveDelay(900);

void type(NoteWindowController& w, const QString& text) {
    QTest::keyClicks(w.editor().textView(), text);
    zent::test::spin(5);
}

TEST(NoteLiveBackend, AnAppendUnderUnsavedEditsOfACrLfNoteIsKeptAndTheNoteStaysCrLf) {
    LiveRig rig;
    const fs::path note = rig.noteOf(1);
    spit(note, "# 清单\r\n\r\n- 牛奶\r\n");
    auto w = rig.open(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->editor().text(), "# 清单\n\n- 牛奶\n");
    type(*w, "bread");
    ASSERT_FALSE(w->state().saved());

    rig.append("周一 开会", "日历");
    ASSERT_EQ(rig.shell->deliverOpens(), 1);
    rig.settle();
    EXPECT_EQ(w->editor().text(), "# 清单\n\n- 牛奶\nbread\n\n> 来自日历\n周一 开会\n");

    rig.timers.fire(saveDelay);
    rig.settle();
    EXPECT_EQ(slurp(note), "# 清单\r\n\r\n- 牛奶\r\nbread\r\n\r\n> 来自日历\r\n周一 开会\r\n");
    EXPECT_TRUE(w->state().saved());
}

TEST(NoteLiveBackend, ADelayedSaveAfterAnAppendMergesInsteadOfWritingOverIt) {
    LiveRig rig;
    const fs::path note = rig.noteOf(1);
    spit(note, "# 今天\n\n");
    auto w = rig.open(1);
    ASSERT_TRUE(w);
    type(*w, "mine");
    // The append lands on disk; its event has not reached the window when the save fires.
    rig.append("会议", "日历");
    rig.timers.fire(saveDelay);
    rig.settle();
    const std::string both = "# 今天\n\nmine\n\n> 来自日历\n会议\n";
    EXPECT_EQ(slurp(note), both);
    EXPECT_EQ(w->editor().text(), QString::fromStdString(both));
    EXPECT_TRUE(w->state().saved());
    EXPECT_TRUE(rig.shell->toasts.empty());

    // The late event changes nothing.
    rig.shell->deliverOpens();
    rig.settle();
    EXPECT_EQ(slurp(note), both);
    EXPECT_EQ(w->editor().text(), QString::fromStdString(both));
}

TEST(NoteLiveBackend, AWindowWhoseTextCannotBeSavedStaysOpenUntilItIs) {
    LiveRig rig;
    ASSERT_TRUE(rig.open(1));
    auto w = rig.open(2);
    ASSERT_TRUE(w);
    const fs::path note = rig.noteOf(2);
    type(*w, "draft");
    const QString text = w->editor().text();
    // A folder in the note's place: no write can land there.
    fs::create_directories(note / "blocker");

    QTest::keyClick(&w->panel(), Qt::Key_W, Qt::ControlModifier);
    rig.settle();
    EXPECT_EQ(rig.manager->windows().count(2), 1u);
    EXPECT_TRUE(w->panel().isVisible());
    EXPECT_EQ(w->editor().text(), text);
    EXPECT_TRUE(w->state().saveFailed());
    QLabel* mark = w->root()->titleHost()->savedMark();
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->text().startsWith("未保存")) << mark->text().toStdString();
    EXPECT_FALSE(mark->text().contains("保存中"));
    EXPECT_EQ(rig.shell->toasts, (std::vector<QString>{"笔记保存失败:" + QString::fromStdString(note.filename().string())}));

    // Once the way is clear, the mark's retry saves and the window may close.
    fs::remove_all(note);
    emit mark->linkActivated("retry");
    rig.settle();
    EXPECT_TRUE(w->state().saved());
    EXPECT_FALSE(w->state().saveFailed());
    EXPECT_EQ(mark->text(), "已保存");
    EXPECT_EQ(QString::fromStdString(slurp(note)), text);
    QTest::keyClick(&w->panel(), Qt::Key_W, Qt::ControlModifier);
    rig.settle();
    EXPECT_EQ(rig.manager->windows().count(2), 0u);
}

TEST(NoteLiveBackend, TextThatCannotBeSavedCanGoToAnotherFile) {
    LiveRig rig;
    auto w = rig.open(2);
    ASSERT_TRUE(w);
    const fs::path note = rig.noteOf(2);
    type(*w, "rescue me");
    fs::create_directories(note / "blocker");
    w->close();
    rig.settle();
    ASSERT_TRUE(w->state().saveFailed());

    const fs::path elsewhere = rig.root / "rescued.md";
    w->chooseSaveFile = [&](const QString&) { return std::optional<QString>(QString::fromStdString(elsewhere.string())); };
    emit w->root()->titleHost()->savedMark()->linkActivated("elsewhere");
    rig.settle();
    EXPECT_EQ(QString::fromStdString(slurp(elsewhere)), w->editor().text());
    EXPECT_FALSE(w->state().saveFailed());
    w->close();
    rig.settle();
    EXPECT_EQ(rig.manager->windows().count(2), 0u);
}

}  // namespace
}  // namespace note::test
