// Note windows over the real backend: the ways unsaved or appended text used to get lost.
#include "NoteLiveBackend.h"

#include "NoteEditor.h"
#include "NotePanel.h"
#include "NoteRootView.h"
#include "NoteTextView.h"
#include "NoteTitleBar.h"
#include "NoteWinState.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace note::test {
namespace {

// The keys land at the text view's cursor, which stands at the end of a freshly opened note, so
// the typed words follow the last line of the file.
void type(NoteWindowController& w, const QString& text) {
    QTest::keyClicks(w.editor().textView(), text);
    zent::test::spin(5);
}

// The editor works with plain LF while the file keeps CRLF, so both the merge and the save have to
// bridge the two without mixing line ends.
TEST(NoteLiveBackend, AnAppendUnderUnsavedEditsOfACrLfNoteIsKeptAndTheNoteStaysCrLf) {
    LiveRig rig;
    const fs::path note = rig.noteOf(1);
    // The file must be in place before the window opens, because the window takes its text from
    // the load.
    spit(note, "# 清单\r\n\r\n- 牛奶\r\n");
    auto w = rig.open(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->editor().text(), "# 清单\n\n- 牛奶\n");
    type(*w, "bread");
    ASSERT_FALSE(w->state().saved());

    // The append changes the file and leaves its event waiting in the host. The window learns of
    // it only through deliverOpens, which here finds exactly one event.
    rig.append("周一 开会", "日历");
    ASSERT_EQ(rig.shell->deliverOpens(), 1);
    rig.settle();
    // The unsaved word stays ahead of the appended block, with one blank line between them.
    EXPECT_EQ(w->editor().text(), "# 清单\n\n- 牛奶\nbread\n\n> 来自日历\n周一 开会\n");

    // Test timers do not run out on their own, so the delayed save happens at this point and not
    // earlier.
    rig.timers.fire(saveDelay);
    rig.settle();
    // The typed line and the appended block get CRLF too, not just the lines that were in the file
    // before.
    EXPECT_EQ(slurp(note), "# 清单\r\n\r\n- 牛奶\r\nbread\r\n\r\n> 来自日历\r\n周一 开会\r\n");
    EXPECT_TRUE(w->state().saved());
}

// Here the save comes first and the event second, the reverse of the test above. The window still
// believes in the text it loaded, so the save itself has to find the block that was added on disk.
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
    // A merge is no failure, so the user is not told anything.
    EXPECT_TRUE(rig.shell->toasts.empty());

    // The late event changes nothing.
    rig.shell->deliverOpens();
    // The block is already in the editor by now; merging it a second time would show up as a
    // repeated quote.
    rig.settle();
    EXPECT_EQ(slurp(note), both);
    EXPECT_EQ(w->editor().text(), QString::fromStdString(both));
}

TEST(NoteLiveBackend, AWindowWhoseTextCannotBeSavedStaysOpenUntilItIs) {
    LiveRig rig;
    ASSERT_TRUE(rig.open(1));
    auto w = rig.open(2);
    ASSERT_TRUE(w);
    type(*w, "draft");
    const QString text = w->editor().text();
    // The folder now standing at the note's path is not empty, so a write cannot replace it. The
    // text was read beforehand and serves as the reference for the checks below.
    const fs::path note = rig.blockNote(2);

    // Closing tries to save first. When that fails the window must stay registered and visible,
    // since it holds the one copy of the text.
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
    // Comparing the whole list proves that one failed close gives one toast, and that it names the
    // file without its folder.
    EXPECT_EQ(rig.shell->toasts, (std::vector<QString>{"笔记保存失败:" + QString::fromStdString(note.filename().string())}));

    // Once the way is clear, the mark's retry saves and the window may close.
    fs::remove_all(note);
    // The mark's text carries links; emitting the signal does what a click on the link named
    // "retry" would do.
    emit mark->linkActivated("retry");
    rig.settle();
    EXPECT_TRUE(w->state().saved());
    EXPECT_FALSE(w->state().saveFailed());
    EXPECT_EQ(mark->text(), "已保存");
    EXPECT_EQ(QString::fromStdString(slurp(note)), text);
    // The same key that was refused above now closes the window, because nothing is left unsaved.
    QTest::keyClick(&w->panel(), Qt::Key_W, Qt::ControlModifier);
    rig.settle();
    EXPECT_EQ(rig.manager->windows().count(2), 0u);
}

TEST(NoteLiveBackend, TextThatCannotBeSavedCanGoToAnotherFile) {
    LiveRig rig;
    auto w = rig.open(2);
    ASSERT_TRUE(w);
    type(*w, "rescue me");
    const fs::path note = rig.blockNote(2);
    w->close();
    rig.settle();
    ASSERT_TRUE(w->state().saveFailed());

    const fs::path elsewhere = rig.root / "rescued.md";
    QString suggested;
    // Stands in for the file dialog: it records the suggested path and answers with a file outside
    // the notes folder.
    w->chooseSaveFile = [&](const QString& file) {
        suggested = file;
        return std::optional<QString>(QString::fromStdString(elsewhere.string()));
    };
    emit w->root()->titleHost()->savedMark()->linkActivated("elsewhere");
    rig.settle();
    // The panel opens in the notes folder, not in the shell's working folder.
    EXPECT_EQ(suggested.toStdString(), (rig.notes / note.filename()).string());
    EXPECT_EQ(QString::fromStdString(slurp(elsewhere)), w->editor().text());
    EXPECT_FALSE(w->state().saveFailed());
    // The note's own path is still blocked, so this close succeeds only because the text counts as
    // saved in the other file.
    w->close();
    rig.settle();
    EXPECT_EQ(rig.manager->windows().count(2), 0u);
}

TEST(NoteLiveBackend, HiddenUnsavedTextSurvivesTheQuitAndTheNextStartOffersItBack) {
    LiveRig rig;
    auto w = rig.open(2);
    ASSERT_TRUE(w);
    type(*w, "draft");
    const QString text = w->editor().text();
    const fs::path note = rig.blockNote(2);

    // The panel's "显示或隐藏悬浮笔记" hides the window; its text stays, and the user hears so.
    rig.manager->toggleAll();
    rig.settle();
    EXPECT_FALSE(w->panel().isVisible());
    ASSERT_EQ(rig.manager->windows().count(2), 1u);
    EXPECT_EQ(w->editor().text(), text);
    ASSERT_FALSE(rig.shell->toasts.empty());
    EXPECT_TRUE(rig.shell->toasts.back().contains("文字仍留在隐藏的笔记窗口里")) << rig.shell->toasts.back().toStdString();

    // The end of the application cannot write the note: the text goes to a recovery file.
    rig.manager->flushAllSync();
    // A new NoteRecovery over the same data folder sees what is on disk, not what the manager
    // remembers.
    auto kept = NoteRecovery(rig.root / "data").pending();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].file.parent_path(), rig.notes / "recovery");
    // The kept entry carries the path of the note it belongs to, which the restore needs to find
    // its way back.
    EXPECT_EQ(kept[0].note.path, note.string());
    EXPECT_EQ(QString::fromStdString(kept[0].note.markdown), text);

    // "Later" keeps the file for the start after; "restore" puts the text back into its note.
    fs::remove_all(note);
    // The note exists again with different content, so the checks at the end can tell the restored
    // text from what the file held.
    spit(note, "older text");
    // Two starts in a row: "later" must leave the entry pending, or the second start would offer
    // nothing and its list would be empty.
    for (RecoveryChoice choice : {RecoveryChoice::later, RecoveryChoice::restore}) {
        std::vector<std::string> offered;
        rig.restart([&](NoteManager& m) {
            m.offerRecovery = [&, choice](const RecoveredNote& n, std::function<void(RecoveryChoice)> answer) {
                offered.push_back(n.path);
                answer(choice);
            };
        });
        EXPECT_EQ(offered, (std::vector<std::string>{note.string()}));
    }
    EXPECT_TRUE(NoteRecovery(rig.root / "data").pending().empty());
    std::shared_ptr<NoteWindowController> back;
    // The id of the restored window is not fixed, so it is looked up by the path of its note.
    for (auto& [id, c] : rig.manager->windows())
        if (c->state().path() == QString::fromStdString(note.string())) back = c;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->editor().text(), text);
    rig.timers.fire(saveDelay);
    rig.settle();
    EXPECT_EQ(QString::fromStdString(slurp(note)), text);
}

// Neither note exists on disk. The first offer is discarded and the second restored, so "lost
// text" must vanish and only "second" may come back.
TEST(NoteLiveBackend, ADiscardedRecoveryIsGoneAndTextWithoutItsNoteComesBackInANewOne) {
    LiveRig rig;
    NoteRecovery recovery(rig.root / "data");
    recovery.keep({(rig.notes / "gone.md").string(), "lost text\n"});
    recovery.keep({(rig.notes / "gone-too.md").string(), "second\r\ntext"});
    std::vector<RecoveryChoice> choices{RecoveryChoice::discard, RecoveryChoice::restore};
    rig.restart([&](NoteManager& m) {
        m.offerRecovery = [&](const RecoveredNote&, std::function<void(RecoveryChoice)> answer) {
            RecoveryChoice next = choices.front();
            choices.erase(choices.begin());
            answer(next);
        };
    });
    // Each offer uses up one choice, so an empty list means that both entries were offered.
    EXPECT_TRUE(choices.empty());
    EXPECT_TRUE(recovery.pending().empty());
    ASSERT_EQ(rig.manager->windows().size(), 1u);
    auto w = rig.manager->windows().begin()->second;
    // With its note gone the text gets a fresh untitled one, its CRLF read as LF, and it counts as
    // unsaved until a save has run.
    EXPECT_EQ(w->state().title(), "未命名.md");
    EXPECT_EQ(w->editor().text(), "second\ntext");
    EXPECT_FALSE(w->state().saved());
}

TEST(NoteLiveBackend, OneQuitEndsTheApplicationWithNoteWindowsOpenAndKeepsEveryText) {
    LiveRig rig;
    auto one = rig.open(1);
    auto two = rig.open(2);
    ASSERT_TRUE(one && two);
    type(*one, "saved at quit");
    type(*two, "kept at quit");
    const QString textOne = one->editor().text();
    const QString textTwo = two->editor().text();
    // Only window 2 is blocked, so one quit has to take both ways out: a normal write and a
    // recovery file.
    rig.blockNote(2);
    ASSERT_TRUE(one->panel().isVisible() && two->panel().isVisible());

    // The zero timer fires once exec has started the loop; a quit before that would have no
    // effect.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // A refused quit leaves the loop running; this ends it as a failure instead.
    QTimer refused;
    refused.setSingleShot(true);
    QObject::connect(&refused, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    refused.start(3000);
    // A quit that goes through returns 0, while the fallback timer returns 7 after three seconds.
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_EQ(QString::fromStdString(slurp(rig.noteOf(1))), textOne);
    auto kept = NoteRecovery(rig.root / "data").pending();
    // One entry, not two: the text of window 1 reached its note and needs no recovery file.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(QString::fromStdString(kept[0].note.markdown), textTwo);
}

}  // namespace
}  // namespace note::test
