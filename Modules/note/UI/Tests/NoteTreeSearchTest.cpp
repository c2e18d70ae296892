/*
 * Drives one or two note windows through the file tree and the search over all notes, with the
 * shell's replies scripted by the test. A test queues the replies first, calls the controller,
 * lets events settle, and then reads the recorded calls, the toasts and the window state. Where
 * the full list of calls is compared, the record is cleared after the window has opened, since
 * opening makes calls of its own. Pauses do not elapse by themselves; the test fires them by their
 * length.
 */
#include "NoteTestKit.h"

#include "NoteEditor.h"
#include "NoteRootView.h"
#include "NoteTextView.h"
#include "NoteTitleBar.h"
#include "NoteWinState.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace note::test {
namespace {

using std::chrono::milliseconds;
// Timers are fired by duration, so this must equal the pause runSearch() starts, or the search
// would not be sent.
const milliseconds searchDelay(160);

// Makes n distinct hits without snippets: hits(2) gives /n/h0.md with number 1 and /n/h1.md with
// number 2.
std::vector<NoteSearchHit> hits(int n) {
    std::vector<NoteSearchHit> out;
    for (int i = 0; i < n; ++i) out.push_back({"h" + std::to_string(i) + ".md", "/n/h" + std::to_string(i) + ".md", i + 1, ""});
    return out;
}

TEST(NoteTreeActions, ClickingTheCurrentFileDoesNothingAndAnotherSavesFirst) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "a"));
    // Leaves unsaved text in the window, so that the first click proves nothing is sent even then
    // and the second has something to write before it switches files.
    w->editor().setText("a!", std::nullopt);
    rig.shell->calls.clear();
    w->openFromTree("/n/a.md");
    rig.settle();
    EXPECT_TRUE(rig.shell->calls.empty());
    rig.answerNext("note.write", reply("true"));
    rig.answerNext("note.setFile", replyWith(doc("/n/b.md", "bee")));
    w->openFromTree("/n/b.md");
    rig.settle();
    EXPECT_EQ(rig.shell->methods(), (std::vector<std::string>{"note.write", "note.setFile"}));
    EXPECT_EQ(w->editor().text(), "bee");  // no placeholder when opened from the tree
    // A null reply means the file could not be opened. The window then stays on /n/b.md and a
    // toast tells the user.
    rig.answerNext("note.setFile", reply("null"));
    w->openFromTree("/n/c.md");
    rig.settle();
    EXPECT_EQ(rig.shell->toasts.back(), "打不开这篇笔记");
    EXPECT_EQ(w->state().path(), "/n/b.md");
}

TEST(NoteTreeActions, TreeRenameOfBlanksOnlyEndsTheFieldAndARealNameMovesEveryWindow) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "a"));
    auto other = rig.open(2, doc("/n/a.md", "a"));
    // Sets the state that an open rename field in the tree would have, so the commit can be tested
    // without any row widget.
    w->state().setRenamingPath(QString("/n/a.md"));
    w->state().setRenameDraft("   ");
    w->commitTreeRename();
    rig.settle();
    EXPECT_FALSE(w->state().renamingPath());
    EXPECT_EQ(rig.shell->count("note.renameFile"), 0);

    w->state().setRenamingPath(QString("/n/a.md"));
    // The draft is trimmed before it is sent, " z " becoming "z". The title comes from the path in
    // the reply, /n/z.md, and both windows take it because both show the renamed file.
    w->state().setRenameDraft(" z ");
    rig.answerNext("note.renameFile", reply(R"("/n/z.md")"));
    w->commitTreeRename();
    rig.settle();
    EXPECT_EQ(str(rig.shell->params("note.renameFile"), "name"), "z");
    for (auto& x : {w, other}) EXPECT_EQ(x->state().title(), "z.md");
    // The tree has been asked for once in all, although two windows follow the rename.
    EXPECT_EQ(rig.shell->count("note.tree"), 1);

    w->state().setRenamingPath(QString("/n/z.md"));
    w->state().setRenameDraft("q");
    rig.answerNext("note.renameFile", reply("null"));
    w->commitTreeRename();
    rig.settle();
    EXPECT_EQ(rig.shell->toasts.back(), "重命名失败");
}

TEST(NoteTreeActions, DeletingAFileTwoWindowsShowMovesBothToTheFirstRemainingFile) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/gone.md", "text"));
    auto other = rig.open(2, doc("/n/gone.md", "text"));
    w->editor().setText("unsaved", std::nullopt);
    w->textChanged();
    ASSERT_TRUE(rig.timers.pending(saveDelay));
    // The first entry is a folder, so the first remaining file is the nested /n/a/x.md and not
    // /n/b.md. Both windows must land there.
    std::vector<NoteTreeNode> tree{folder("/n/a", {file("/n/a/x.md")}), file("/n/b.md")};
    rig.answerNext("note.delete", reply("true"));
    for (int i = 0; i < 3; ++i) rig.answerNext("note.tree", replyWith(tree));
    // One reply for each window, since each makes its own setFile call.
    rig.answerNext("note.setFile", replyWith(doc("/n/a/x.md", "x")));
    rig.answerNext("note.setFile", replyWith(doc("/n/a/x.md", "x")));
    w->state().setPendingDelete(QString("/n/gone.md"));
    w->deleteFile("/n/gone.md");
    EXPECT_FALSE(w->state().pendingDelete());
    EXPECT_FALSE(rig.timers.pending(saveDelay));  // the pending save is dropped before the delete
    rig.settle();
    // A write sent after the delete would have put the removed file's text back on disk.
    EXPECT_EQ(rig.shell->count("note.write"), 0);
    EXPECT_EQ(rig.shell->count("note.setFile"), 2);
    EXPECT_EQ(str(rig.shell->params("note.setFile", 0), "path"), "/n/a/x.md");
    for (auto& x : {w, other}) {
        EXPECT_EQ(x->state().path(), "/n/a/x.md");
        EXPECT_EQ(x->editor().text(), "x");
    }
}

TEST(NoteTreeActions, DeletingTheLastNoteLeavesAnEmptyReadOnlyWindowAndAFailureToasts) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/only.md", "text"));
    // The reply false means nothing was deleted, so the window has to keep its file.
    rig.answerNext("note.delete", reply("false"));
    w->deleteFile("/n/only.md");
    rig.settle();
    EXPECT_EQ(rig.shell->toasts.back(), "删除失败");
    EXPECT_EQ(w->state().path(), "/n/only.md");

    rig.answerNext("note.delete", reply("true"));
    // An empty tree offers no file to move to, which is what leaves the window without path, title
    // and text.
    rig.answerNext("note.tree", reply("[]"));
    rig.answerNext("note.tree", reply("[]"));
    w->deleteFile("/n/only.md");
    rig.settle();
    EXPECT_EQ(w->state().path(), "");
    EXPECT_EQ(w->state().title(), "");
    EXPECT_EQ(w->editor().text(), "");
    EXPECT_FALSE(w->isDirty());
    // Nothing typed here could be saved, so nothing is taken and no save is claimed.
    QTest::keyClicks(w->editor().textView(), "lost?");
    zent::test::spin(5);
    EXPECT_EQ(w->editor().text(), "");
    EXPECT_FALSE(w->root()->titleHost()->savedMark()->isVisible());
}

TEST(NoteSearch, TypingSendsOneSearchAfterThePauseAndBlanksSendNone) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", ""));
    w->openSearch();
    EXPECT_TRUE(w->keyMonitorInstalled());
    // Each runSearch() restarts the pause, so three quick changes end in one request that carries
    // the last query, trimmed from " foo " to "foo".
    for (const char* q : {"f", "fo", " foo "}) {
        w->state().setSearchQuery(q);
        w->runSearch();
    }
    rig.answerNext("note.search", replyWith(hits(2)));
    rig.timers.fire(searchDelay);
    rig.settle();
    ASSERT_EQ(rig.shell->count("note.search"), 1);
    EXPECT_EQ(str(rig.shell->params("note.search"), "query"), "foo");
    EXPECT_EQ(w->state().hits().size(), 2u);

    // A blank query clears the hits of the previous search without asking the backend.
    w->state().setSearchQuery("   ");
    w->runSearch();
    rig.timers.fire(searchDelay);
    rig.settle();
    EXPECT_EQ(rig.shell->count("note.search"), 1);
    EXPECT_TRUE(w->state().hits().empty());
}

TEST(NoteSearch, ArrowKeysWrapAndAreSwallowedEvenWithoutHits) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", ""));
    w->openSearch();
    // The arrow keys are reported as handled even when there is nothing to select, and the
    // selection stays at 0.
    EXPECT_TRUE(w->searchKey(Qt::Key_Down));
    EXPECT_TRUE(w->searchKey(Qt::Key_Up));
    EXPECT_EQ(w->state().searchSel(), 0);
    w->state().setHits(hits(3));
    // With three hits, Up from 0 wraps to 2 and Down from 2 wraps back to 0.
    w->searchKey(Qt::Key_Up);
    EXPECT_EQ(w->state().searchSel(), 2);
    w->searchKey(Qt::Key_Down);
    EXPECT_EQ(w->state().searchSel(), 0);
    // A letter is not handled here, which leaves it for the search field.
    EXPECT_FALSE(w->searchKey(Qt::Key_A));
    EXPECT_TRUE(w->searchKey(Qt::Key_Escape));
    EXPECT_FALSE(w->state().searchOpen());
    EXPECT_FALSE(w->keyMonitorInstalled());
    EXPECT_EQ(w->state().hits().size(), 3u);  // kept for the next opening
}

TEST(NoteSearch, OpeningAHitOfTheShownFileOnlySelectsAndAnotherSavesFirst) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", "one Foo two"));
    w->openSearch();
    // The query is trimmed and matched without regard to case: "foo" is found as "Foo" at offset 4
    // with length 3 in "one Foo two".
    w->state().setSearchQuery("  foo ");
    w->state().setHits({{"a.md", "/n/a.md", 1, "one Foo"}, {"b.md", "/n/b.md", 2, ""}});
    rig.shell->calls.clear();
    w->openSelectedHit();
    rig.settle();
    EXPECT_FALSE(w->state().searchOpen());
    EXPECT_TRUE(rig.shell->calls.empty());
    EXPECT_EQ(w->editor().selection(), (MDRange{4, 3}));

    w->editor().setText("changed", std::nullopt);
    rig.answerNext("note.write", reply("true"));
    rig.answerNext("note.setFile", replyWith(doc("/n/b.md", "x FOO y")));
    // The query is still set after the search has closed, so the newly loaded "x FOO y" gets its
    // match selected at offset 2.
    w->openHit("/n/b.md");
    rig.settle();
    EXPECT_EQ(rig.shell->methods(), (std::vector<std::string>{"note.write", "note.setFile"}));
    EXPECT_EQ(w->editor().selection(), (MDRange{2, 3}));
}

TEST(NoteSearch, ACollapsedWindowOpensNoSearch) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", ""));
    // Collapsing comes first: openSearch() has to refuse by itself when the window is only a
    // strip.
    w->toggleCollapse();
    w->openSearch();
    EXPECT_FALSE(w->state().searchOpen());
    EXPECT_EQ(rig.shell->count("note.search"), 0);
}

}  // namespace
}  // namespace note::test
