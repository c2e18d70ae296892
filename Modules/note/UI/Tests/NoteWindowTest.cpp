/*
 * Exercises a whole note window over a scripted shell: loading, saving, reloading, renaming,
 * images, placement, collapsing, the tree and the keys. Replies are queued before the step that
 * uses them, and settle() lets the answers arrive before anything is checked. Saves and frame
 * reports wait for fake timers, so a test decides when a pause ends. Stored and reported frames
 * are in pixels while panel frames are in points; the rig's screen has scale 2, so the numbers
 * differ by that factor.
 */
#include "NoteTestKit.h"

#include "NoteEditor.h"
#include "NoteFindBar.h"
#include "NotePanel.h"
#include "NoteRootView.h"
#include "NoteTextView.h"
#include "NoteTitleBar.h"
#include "NoteWinState.h"

#include "ZentBase/Base64.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace note::test {
namespace {

using std::chrono::milliseconds;

// Must equal the pause before a moved window reports its frame, since timers are fired by their
// length.
const milliseconds frameDelay(400);

// Types through the real text view, then runs the event loop briefly so that the editor and
// controller have handled the change before the caller checks it.
void type(NoteWindowController& w, const QString& text) {
    QTest::keyClicks(w.editor().textView(), text);
    zent::test::spin(5);
}

TEST(NoteWindow, AnEmptyNoteShowsThePlaceholderSavedAndWritesNothingUntilEdited) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/2024-05-01.md", ""));
    EXPECT_EQ(w->editor().text(), "# 悬浮笔记\n\n");
    // The caret goes behind the placeholder: two characters of heading mark, four of title and two
    // line breaks make 8.
    EXPECT_EQ(w->editor().selection(), (MDRange{8, 0}));
    EXPECT_TRUE(w->state().saved());
    EXPECT_EQ(w->state().title(), "2024-05-01.md");
    EXPECT_EQ(w->editor().baseDir(), std::optional<QString>("/n"));
    // Even with all timers fired nothing is written, because the placeholder is not counted as an
    // edit.
    rig.timers.fireAll();
    rig.settle();
    EXPECT_EQ(rig.shell->count("note.write"), 0);
}

TEST(NoteWindow, EditsSaveOnceAfterThePauseAndTypingBackCancelsTheSave) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "abc"));
    // A loaded note has its caret at the end, so typing "de" turns "abc" into "abcde".
    type(*w, "de");
    EXPECT_FALSE(w->state().saved());
    EXPECT_TRUE(rig.timers.pending(saveDelay));
    EXPECT_EQ(rig.shell->count("note.write"), 0);
    rig.answerNext("note.write", reply("true"));
    rig.timers.fire(saveDelay);
    rig.settle();
    ASSERT_EQ(rig.shell->count("note.write"), 1);
    auto params = rig.shell->params("note.write");
    EXPECT_EQ(str(params, "markdown"), "abcde");
    EXPECT_EQ(str(params, "path"), "/n/a.md");
    EXPECT_EQ(str(params, "win"), "note");
    EXPECT_TRUE(w->state().saved());

    type(*w, "x");
    EXPECT_FALSE(w->state().saved());
    // Removing the "x" brings back the text last saved. Nothing is left to write, so the window
    // counts as saved again and the timer is cancelled.
    QTest::keyClick(w->editor().textView(), Qt::Key_Backspace);
    zent::test::spin(5);
    EXPECT_TRUE(w->state().saved());
    EXPECT_FALSE(rig.timers.pending(saveDelay));
}

TEST(NoteWindow, AWindowWithoutAFileTakesNoTextAndClaimsNoSave) {
    NoteRig rig;
    auto w = rig.open(1, doc("", "text"));
    type(*w, "more");
    // Return and paste are tried besides plain typing, as each could change the text by its own
    // route.
    QTest::keyClick(w->editor().textView(), Qt::Key_Return);
    QApplication::clipboard()->setText("pasted");
    QTest::keyClick(w->editor().textView(), Qt::Key_V, Qt::ControlModifier);
    zent::test::spin(5);
    EXPECT_EQ(w->editor().text(), "text");
    EXPECT_TRUE(w->editor().textView()->isReadOnly());
    EXPECT_TRUE(w->editor().textView()->placeholderText().contains("新建"));
    EXPECT_FALSE(rig.timers.pending(saveDelay));
    EXPECT_FALSE(w->root()->titleHost()->savedMark()->isVisible());
    EXPECT_EQ(rig.shell->count("note.write"), 0);

    // A note loaded into the window takes typing again.
    rig.answerNext("note.newInPlace", replyWith(doc("/n/未命名.md", "")));
    rig.answerNext("note.tree", reply("[]"));
    // The tree has to be open first: only then does newNote() load the new note into this window
    // through note.newInPlace.
    w->toggleTree();
    w->newNote();
    rig.settle();
    EXPECT_FALSE(w->editor().textView()->isReadOnly());
    type(*w, "x");
    EXPECT_EQ(w->editor().text(), "x");
    EXPECT_TRUE(w->root()->titleHost()->savedMark()->isVisible());
    EXPECT_EQ(w->root()->titleHost()->savedMark()->text(), "保存中…");
}

TEST(NoteWindow, FailedWritesToastOnceUntilASaveSucceeds) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/notes/plan.md", "a"));
    // The first three answers all count as failures and share one toast. The success ends that
    // run, so the last failure toasts again, which makes two.
    const Answer answers[] = {reply("false"), failure(), reply("null"), reply("true"), reply("false")};
    for (const Answer& a : answers) {
        // Adds a character in each round so that there is something to write, also after the round
        // that succeeded.
        w->editor().setText(w->editor().text() + "x", std::nullopt);
        rig.answerNext("note.write", a);
        w->flushSave();
        rig.settle();
    }
    ASSERT_EQ(rig.shell->toasts.size(), 2u);
    EXPECT_EQ(rig.shell->toasts[0], "笔记保存失败:plan.md");
    EXPECT_FALSE(w->state().saved());
}

TEST(NoteWindow, EditsTypedDuringAWriteStayUnsaved) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "a"));
    w->editor().setText("ab", std::nullopt);
    // Holds back the reply to the write, so the text can change from "ab" to "abc" while the write
    // is under way.
    rig.shell->hold = true;
    w->flushSave();
    rig.settle();
    w->editor().setText("abc", std::nullopt);
    rig.shell->queued["note.write"].push_back(reply("true"));
    rig.shell->release();
    rig.settle();
    // Only the text that was sent counts as saved, not what the editor holds when the reply
    // arrives.
    EXPECT_EQ(w->lastSaved(), "ab");
    EXPECT_FALSE(w->state().saved());
    EXPECT_TRUE(rig.timers.pending(saveDelay));  // the rest is saved after the next pause
}

TEST(NoteWindow, ReloadKeepsAnUnchangedNoteAndKeepsTheCaretOnAChangedOne) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "hello world"));
    w->editor().setSelection({3, 2});
    // The file has the same text as the window, so the reload must leave the selection alone.
    rig.answerNext("note.load", replyWith(doc("/n/a.md", "hello world")));
    w->reload(false);
    rig.settle();
    EXPECT_EQ(w->editor().selection(), (MDRange{3, 2}));
    rig.answerNext("note.load", replyWith(doc("/n/a.md", "hi")));
    // The caret at 5 lies beyond the new text "hi", so it is moved to the end, 2, and the
    // selection is dropped.
    w->editor().setSelection({5, 2});
    w->reload(false);
    rig.settle();
    EXPECT_EQ(w->editor().text(), "hi");
    EXPECT_EQ(w->editor().selection(), (MDRange{2, 0}));
}

TEST(NoteWindow, ReloadOntoANewDayWritesThePreviousFileFirst) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/2024-05-01.md", "yesterday"));
    w->editor().setText("yesterday, more", std::nullopt);
    // The reload brings a different path while there are unsaved edits. They belong to the old
    // file and must be written there before the window moves on.
    rig.answerNext("note.load", replyWith(doc("/n/2024-05-02.md", "")));
    rig.answerNext("note.write", reply("true"));
    w->reload(false);
    rig.settle();
    ASSERT_EQ(rig.shell->count("note.write"), 1);
    EXPECT_EQ(str(rig.shell->params("note.write"), "path"), "/n/2024-05-01.md");
    EXPECT_EQ(str(rig.shell->params("note.write"), "markdown"), "yesterday, more");
    EXPECT_EQ(w->state().path(), "/n/2024-05-02.md");
    EXPECT_EQ(w->editor().text(), "# 悬浮笔记\n\n");
}

TEST(NoteWindow, ReloadOfAFileChangedOtherwiseWritesTheEditorOverIt) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "base"));
    w->editor().setText("base plus mine", std::nullopt);
    // The path is the same but the text on disk differs from what the window loaded. With unsaved
    // edits the editor's text wins and replaces the file.
    rig.answerNext("note.load", replyWith(doc("/n/a.md", "rewritten elsewhere")));
    rig.answerNext("note.write", reply("true"));
    w->reload(true);
    rig.settle();
    EXPECT_EQ(str(rig.shell->params("note.write"), "markdown"), "base plus mine");
    EXPECT_EQ(w->editor().text(), "base plus mine");
}

TEST(NoteWindow, RenameCommitsOnlyARealNewName) {
    struct Case {
        const char* draft;
        bool sends;
    };
    // The current name is "report". Trimming and dropping .md turns the first draft into that same
    // name, and blanks give no name at all, so only "notes" is sent.
    const Case cases[] = {{"  report.md  ", false}, {"report", false}, {"   ", false}, {"notes", true}};
    for (const Case& c : cases) {
        NoteRig rig;
        auto w = rig.open(1, doc("/n/report.md", "x"));
        w->beginRename();
        EXPECT_TRUE(w->state().renaming());
        EXPECT_EQ(w->state().draftTitle(), "report");
        w->state().setDraftTitle(c.draft);
        // Queued in every case; where no rename is sent the reply is simply left unused. Each case
        // has its own rig, so the call counts start from zero.
        rig.answerNext("note.rename", replyWith(doc("/n/notes.md", "x")));
        w->commitRename();
        rig.settle();
        EXPECT_FALSE(w->state().renaming());
        EXPECT_EQ(rig.shell->count("note.rename"), c.sends ? 1 : 0) << c.draft;
        if (c.sends) {
            EXPECT_EQ(str(rig.shell->params("note.rename"), "name"), "notes");
            EXPECT_EQ(w->state().title(), "notes.md");
            EXPECT_EQ(w->state().path(), "/n/notes.md");
        }
    }
}

TEST(NoteWindow, EscapeInTheRenameFieldSendsNothingAndAWindowWithoutFileCannotRename) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/report.md", "x"));
    auto* bar = w->root()->titleHost();
    w->beginRename();
    rig.settle();
    // Goes through the real field, as Escape has to be handled there and must discard the typed
    // text.
    QTest::keyClicks(bar->renameField(), "other");
    QTest::keyClick(bar->renameField(), Qt::Key_Escape);
    rig.settle();
    EXPECT_FALSE(w->state().renaming());
    EXPECT_EQ(w->state().title(), "report.md");
    EXPECT_EQ(rig.shell->count("note.rename"), 0);

    auto empty = rig.open(2, doc("", ""));
    empty->beginRename();
    EXPECT_FALSE(empty->state().renaming());
}

TEST(NoteWindow, RenamingACollapsedWindowFitsItsWidthToTheNewTitle) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "x"));
    w->toggleCollapse();
    rig.settle();
    QRectF before = w->panel().frame();
    // A short title gets the narrowest strip, 280 wide.
    EXPECT_EQ(before.width(), 280);
    w->beginRename();
    w->state().setDraftTitle("一个相当长的标题一个相当长的标题一个相当长的标题一个相当长的标题");
    rig.answerNext("note.rename", replyWith(doc("/n/一个相当长的标题一个相当长的标题一个相当长的标题一个相当长的标题.md", "x")));
    w->commitRename();
    rig.settle();
    QRectF after = w->panel().frame();
    // The strip grows for the long title but stops at 760. Its top left corner stays put, so it
    // does not jump on the screen.
    EXPECT_GT(after.width(), 280);
    EXPECT_LE(after.width(), 760);
    EXPECT_EQ(after.topLeft(), before.topLeft());
    EXPECT_EQ(after.height(), 34);
}

TEST(NoteWindow, PastedImagesTravelAsDataURLsWithTheirMediaType) {
    struct Case {
        const char* ext;
        const char* type;
    };
    // The type is not always the extension with a prefix: jpg must become image/jpeg.
    for (const Case& c : {Case{"jpg", "image/jpeg"}, Case{"png", "image/png"}, Case{"webp", "image/webp"}}) {
        NoteRig rig;
        auto w = rig.open(1, doc("/n/a.md", ""));
        rig.answerNext("note.saveImage", reply(R"("images/x.png")"));
        std::optional<QString> link;
        // The length is given because these are raw bytes. The callback writes to link, which
        // lives until after settle(), when the reply has come in.
        w->saveImage(QByteArray("\x89PNG", 4), c.ext, [&link](std::optional<QString> l) { link = l; });
        rig.settle();
        auto params = rig.shell->params("note.saveImage");
        EXPECT_EQ(str(params, "dataUrl"), std::string("data:") + c.type + ";base64," + zent::base64Encode("\x89PNG"));
        EXPECT_EQ(str(params, "notePath"), "/n/a.md");
        EXPECT_EQ(link, std::optional<QString>("images/x.png"));
    }
}

TEST(NoteWindow, DefaultPlacementCascadesAndRepeatsEveryEightWindows) {
    NoteRig rig;
    QRectF visible = rig.screens.screens[0].visible;
    auto one = rig.open(1, doc("/n/a.md", ""));
    // A new window is 560 by 420 and centred in the visible area, hence the halves 280 and 210.
    EXPECT_EQ(one->panel().frame(), QRectF(visible.center().x() - 280, visible.center().y() - 210, 560, 420));
    auto two = rig.open(2, doc("/n/b.md", ""));
    EXPECT_EQ(two->panel().frame().topLeft(), one->panel().frame().topLeft() + QPointF(26, 26));
    // Window 9 comes eight places after window 1, so the offset of 26 for each place has started
    // again at zero.
    auto nine = rig.open(9, doc("/n/c.md", ""));
    EXPECT_EQ(nine->panel().frame(), one->panel().frame());
}

TEST(NoteWindow, StoredFramesAreFloorClampedAndCollapsedNotesOpenAsAStrip) {
    NoteRig rig;
    NoteFrame small;
    small.x = 200;
    small.y = 400;
    small.w = 400;
    small.h = 200;
    auto one = rig.open(1, doc("/n/a.md", ""), small);
    // Halved for scale 2, the stored frame is at 100, 200 and measures 200 by 100, which is below
    // the smallest size and is raised to 320 by 220.
    EXPECT_EQ(one->panel().frame(), QRectF(100, 200, 320, 220));

    NoteFrame strip;
    strip.x = 400;
    strip.y = 600;
    strip.w = 560;
    strip.h = 68;
    NoteDoc collapsed = doc("/n/b.md", "");
    collapsed.collapsed = true;
    collapsed.expandedW = 1200;
    collapsed.expandedH = 900;
    auto two = rig.open(2, collapsed, strip);
    EXPECT_TRUE(two->state().collapsed());
    // The strip's 560 by 68 pixels are 280 by 34 points; the expanded size of 1200 by 900 gives
    // 600 by 450 after the toggle.
    EXPECT_EQ(two->panel().frame(), QRectF(200, 300, 280, 34));
    two->toggleCollapse();
    EXPECT_EQ(two->panel().frame(), QRectF(200, 300, 600, 450));

    NoteDoc bare = doc("/n/c.md", "");
    // This note has no stored expanded size, so expanding falls back to the default 560 by 420.
    bare.collapsed = true;
    auto three = rig.open(3, bare, strip);
    three->toggleCollapse();
    EXPECT_EQ(three->panel().frame().size(), QSizeF(560, 420));

    NoteDoc tiny = doc("/n/d.md", "");
    tiny.expandedW = 400;
    tiny.expandedH = 200;
    auto four = rig.open(4, tiny, small);
    // The expanded size has the same floor: 400 by 200 pixels would be only 200 by 100 points.
    EXPECT_EQ(four->expandedSize(), QSizeF(320, 220));
}

TEST(NoteWindow, CollapsingReportsTheStripFrameThenTheCollapseStateAtOnce) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", ""));
    w->panel().setFrame(QRectF(100, 200, 560, 420));
    // Sends the report that setFrame() started, so that the calls recorded afterwards come from
    // collapsing alone.
    rig.timers.fireAll();
    rig.settle();
    rig.shell->calls.clear();
    w->toggleCollapse();
    rig.settle();
    EXPECT_EQ(rig.shell->methods(), (std::vector<std::string>{"note.frameChanged", "note.saveUiState"}));
    auto frame = rig.shell->params("note.frameChanged");
    // The strip of 280 by 34 is reported as 560 by 68 pixels, and the size to return to, 560 by
    // 420, as 1120 by 840.
    EXPECT_EQ(frame.get("h")->intValue(), 68);
    EXPECT_EQ(frame.get("w")->intValue(), 560);
    auto ui = rig.shell->params("note.saveUiState");
    EXPECT_EQ(ui.get("collapsed")->boolValue(), true);
    EXPECT_EQ(ui.get("expandedW")->intValue(), 1120);
    EXPECT_EQ(ui.get("expandedH")->intValue(), 840);
    // The frame was already reported without the usual pause, so no second report may be waiting.
    EXPECT_FALSE(rig.timers.pending(frameDelay));
}

TEST(NoteWindow, MovesReportOnceAfterTheyStop) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", ""));
    rig.timers.fireAll();
    rig.settle();
    rig.shell->calls.clear();
    // Six moves, from 100 to 150, each within the pause of the one before. Only the last position
    // is reported, 150 * 2 = 300.
    for (int x = 100; x < 160; x += 10) w->panel().move(x, 200);
    rig.settle();
    EXPECT_EQ(rig.shell->count("note.frameChanged"), 0);
    rig.timers.fire(frameDelay);
    rig.settle();
    ASSERT_EQ(rig.shell->count("note.frameChanged"), 1);
    EXPECT_EQ(rig.shell->params("note.frameChanged").get("x")->intValue(), 300);
}

TEST(NoteWindow, TreeToggleWidensAndNarrowsAndDoesNothingWhileCollapsed) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", ""));
    w->panel().setFrame(QRectF(100, 200, 560, 420));
    w->toggleTree();
    rig.settle();
    // The open tree adds 188 to the width, 560 becoming 748.
    EXPECT_EQ(w->panel().frame().width(), 748);
    EXPECT_EQ(rig.shell->count("note.tree"), 1);
    w->panel().setFrame(QRectF(100, 200, 400, 420));
    w->toggleTree();
    // Taking 188 from 400 would leave 212, so the window stops at its smallest width, 320.
    EXPECT_EQ(w->panel().frame().width(), 320);
    w->toggleCollapse();
    w->toggleTree();
    EXPECT_FALSE(w->state().treeOpen());
}

TEST(NoteWindow, ClosingWindowOneHidesItAndClosingOthersRemovesThem) {
    NoteRig rig;
    auto one = rig.open(1, doc("/n/a.md", ""));
    auto two = rig.open(2, doc("/n/b.md", ""));
    // Drops the test's own reference, so that closing runs with only the manager's map named as
    // holder here.
    two.reset();
    one->close();
    rig.manager->windows().at(2)->close();
    rig.settle();
    EXPECT_FALSE(one->panel().isVisible());
    EXPECT_EQ(rig.manager->windows().count(1), 1u);
    EXPECT_EQ(rig.manager->windows().count(2), 0u);
    // Window 1 is hidden but still keeps its number, while 2 has been removed and its number is
    // free again.
    EXPECT_EQ(rig.manager->nextID(), 2);
}

TEST(NoteWindow, EscapeEndsTheFirstOpenTransientOnly) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", ""));
    // Three things are open at once. Each Escape ends one, in the order search, tree rename,
    // delete question, and leaves the rest open.
    w->openSearch();
    w->state().setRenamingPath(QString("/n/b.md"));
    w->state().setPendingDelete(QString("/n/c.md"));
    w->escape();
    EXPECT_FALSE(w->state().searchOpen());
    EXPECT_TRUE(w->state().renamingPath().has_value());
    w->escape();
    EXPECT_FALSE(w->state().renamingPath().has_value());
    EXPECT_TRUE(w->state().pendingDelete().has_value());
    w->escape();
    EXPECT_FALSE(w->state().pendingDelete().has_value());
}

TEST(NoteWindow, KeyEquivalentsOfThePanel) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "word"));
    w->editor().textView()->setFocus();
    w->editor().setSelection({0, 4});
    EXPECT_TRUE(w->panel().keyEquivalent(Qt::Key_B, Qt::ControlModifier));
    EXPECT_EQ(w->editor().text(), "**word**");
    // An added Alt makes it a different key, which is passed on instead of toggling bold again.
    EXPECT_FALSE(w->panel().keyEquivalent(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier));
    // With Shift, the key opens the search over all notes rather than the find bar of this one.
    EXPECT_TRUE(w->panel().keyEquivalent(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(w->state().searchOpen());
    w->closeSearch();
    w->toggleCollapse();
    EXPECT_TRUE(w->panel().keyEquivalent(Qt::Key_F, Qt::ControlModifier));  // consumed, does nothing
    EXPECT_FALSE(w->editor().findBar()->isVisible());
    // Making the word bold left unsaved text, so a reply is ready for the write that Ctrl+S may
    // send.
    rig.answerNext("note.write", reply("true"));
    EXPECT_TRUE(w->panel().keyEquivalent(Qt::Key_S, Qt::ControlModifier));
    EXPECT_FALSE(w->panel().keyEquivalent(Qt::Key_Q, Qt::ControlModifier));
}

}  // namespace
}  // namespace note::test
