/*
 * Checks what the title bar, sidebar, search overlay and settings page show, and what their
 * buttons send. Most tests open a window through the rig, change its state directly or click a
 * widget, and then read the widgets back; the views follow the state's change signal. Row widgets
 * are fetched again after each change of state, because the rows shown depend on it. The settings
 * page needs only the manager, and is told of changed settings by a message from the scripted
 * shell.
 */
#include "NoteTestKit.h"

#include "NoteEditor.h"
#include "NoteIconButton.h"
#include "NoteSearchOverlay.h"
#include "NoteSettingsView.h"
#include "NoteSidebar.h"
#include "NoteTitleBar.h"
#include "NoteWinState.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace note::test {
namespace {

TEST(NoteWinState, StartsAsANewWindowAndAnnouncesOnlyRealChanges) {
    zent::test::app();
    NoteWinState state(1);
    EXPECT_EQ(state.title(), "悬浮笔记");
    EXPECT_TRUE(state.saved());
    EXPECT_TRUE(state.pinned());
    QSignalSpy spy(&state, &NoteWinState::changed);
    // These three calls set values the state already has, so none of them may emit the signal.
    state.setTitle("悬浮笔记");
    state.setTree({});
    state.setRenamingPath(std::nullopt);
    EXPECT_EQ(spy.count(), 0);
    state.setTitle("a.md");
    state.setTree({file("/n/a.md")});
    state.setTree({file("/n/a.md")});
    // One signal for the title and one for the first tree. The second tree is a separate but equal
    // value, so trees are compared by content.
    EXPECT_EQ(spy.count(), 2);
    // A flip, a focus request and a fold each announce once, which takes the count from 2 to 5.
    state.flipSourceMode();
    state.raiseSearchFocus();
    state.toggleCollapsedDir("/n/d");
    EXPECT_EQ(spy.count(), 5);
    EXPECT_FALSE(state.controller());  // no owner: view actions do nothing
}

TEST(NoteTitleBar, TooltipsAndCollapsedLook) {
    NoteRig rig;
    auto one = rig.open(1, doc("/n/a.md", ""));
    auto two = rig.open(2, doc("/n/b.md", ""));
    NoteTitleBar* bar = one->root()->titleHost();
    // Window 1 is only hidden when closed while the others go away, and the tooltips tell the user
    // which will happen.
    EXPECT_EQ(bar->closeButton()->toolTip(), "关闭(隐藏)");
    EXPECT_EQ(two->root()->titleHost()->closeButton()->toolTip(), "关闭");
    EXPECT_EQ(bar->newButton()->toolTip(), "新建笔记窗口");
    EXPECT_EQ(bar->treeButton()->toolTip(), "打开笔记目录");
    EXPECT_EQ(bar->chevronButton()->rotation(), 90);
    EXPECT_EQ(bar->savedMark()->text(), "已保存");
    // The open tree changes what the new button does: it makes the note in this window instead of
    // opening another, so its tooltip has to change too.
    one->state().setTreeOpen(true);
    EXPECT_EQ(bar->newButton()->toolTip(), "新建笔记(当前窗口)");
    EXPECT_EQ(bar->treeButton()->toolTip(), "收起笔记目录");
    one->state().setTreeOpen(false);

    one->editor().setText("changed", std::nullopt);
    // The mark changes as soon as the edit is noticed; no timer has been fired and nothing has
    // been written yet.
    one->textChanged();
    EXPECT_EQ(bar->savedMark()->text(), "保存中…");

    one->toggleCollapse();
    rig.settle();
    EXPECT_FALSE(bar->savedMark()->isVisible());
    EXPECT_FALSE(bar->sourceButton()->isVisible());
    EXPECT_FALSE(bar->pinButton()->isVisible());
    // The tree button is disabled in the strip, whereas the saved mark, source and pin buttons are
    // hidden.
    EXPECT_FALSE(bar->treeButton()->isEnabled());
    EXPECT_EQ(bar->chevronButton()->rotation(), -90);
    EXPECT_EQ(bar->chevronButton()->toolTip(), "展开");
}

TEST(NoteTitleBar, PinButtonPinsEveryWindowAndSourceButtonSwitchesTheEditor) {
    NoteRig rig;
    auto one = rig.open(1, doc("/n/a.md", "# x"));
    auto two = rig.open(2, doc("/n/b.md", ""));
    NoteTitleBar* bar = one->root()->titleHost();
    EXPECT_EQ(bar->pinButton()->toolTip(), "取消置顶");
    // Pinning is a setting of the whole module: one click writes a single key, and the other
    // window follows.
    bar->pinButton()->click();
    EXPECT_EQ(rig.shell->patches.back(), R"({"alwaysOnTop":false})");
    EXPECT_FALSE(two->state().pinned());
    EXPECT_EQ(bar->pinButton()->iconName(), "pinOff");
    EXPECT_EQ(bar->pinButton()->toolTip(), "窗口置顶");
    bar->sourceButton()->click();
    EXPECT_TRUE(one->editor().sourceMode());
    EXPECT_EQ(bar->sourceButton()->iconName(), "pencil");
    EXPECT_EQ(bar->sourceButton()->toolTip(), "关闭源码模式");
}

TEST(NoteTitleBar, AWindowWithoutAFileShowsAnEmptyTitleThatCannotBeRenamed) {
    NoteRig rig;
    auto w = rig.open(1, doc("", ""));
    NoteTitleBar* bar = w->root()->titleHost();
    EXPECT_EQ(bar->titleLabel()->text(), "");
    // Even a double click on the title must not start a rename, as there is no file to give a new
    // name to.
    QTest::mouseDClick(bar->titleLabel(), Qt::LeftButton);
    EXPECT_FALSE(w->state().renaming());
}

// Reads kind and depth of each row from its dynamic properties, in display order, so a test can
// compare the whole layout in one expectation.
std::vector<std::pair<QString, int>> rowsOf(NoteSidebar* sidebar) {
    std::vector<std::pair<QString, int>> out;
    for (QWidget* row : sidebar->rows()) out.emplace_back(row->property("rowKind").toString(), row->property("rowDepth").toInt());
    return out;
}

TEST(NoteSidebar, FoldersFoldAndStayFoldedAcrossReloads) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/b.md", ""));
    NoteSidebar* sidebar = w->root()->sidebarHost();
    // Without a tree the sidebar still has one row, which says that it is empty.
    ASSERT_EQ(sidebar->rows().size(), 1u);
    EXPECT_EQ(sidebar->rows()[0]->property("rowKind"), "empty");

    std::vector<NoteTreeNode> tree{folder("/n/a", {folder("/n/a/in", {file("/n/a/in/y.md")}), file("/n/a/x.md")}), file("/n/b.md")};
    w->state().setTree(tree);
    // With nothing folded every node counts: two folders and three files make 5.
    EXPECT_EQ(flattenTree(tree, {}).size(), 5u);
    // The inner folder is folded before the outer one, which then hides it. Two rows are left,
    // /n/a and b.md.
    w->state().toggleCollapsedDir("/n/a/in");
    w->state().toggleCollapsedDir("/n/a");
    EXPECT_EQ(rowsOf(sidebar), (std::vector<std::pair<QString, int>>{{"folder", 0}, {"note", 0}}));
    w->state().setTree(tree);  // a reload keeps the folds
    w->state().toggleCollapsedDir("/n/a");
    // Unfolding /n/a brings back its folder and x.md, but y.md stays hidden because /n/a/in kept
    // its own fold.
    EXPECT_EQ(rowsOf(sidebar), (std::vector<std::pair<QString, int>>{{"folder", 0}, {"folder", 1}, {"note", 1}, {"note", 0}}));
}

TEST(NoteSidebar, RenameAndDeleteRowsComeFromTheMenuAndGoWithEscapeOrCancel) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/b.md", ""));
    NoteSidebar* sidebar = w->root()->sidebarHost();
    NoteTreeNode b = file("/n/b.md");
    w->state().setTree({b});
    rig.shell->calls.clear();
    // A click on the current note does nothing.
    static_cast<QAbstractButton*>(sidebar->rows()[0])->click();
    rig.settle();
    EXPECT_TRUE(rig.shell->calls.empty());

    sidebar->beginRenameRow(b);
    // The draft leaves out the .md extension, so the user edits only the name.
    EXPECT_EQ(w->state().renameDraft(), "b");
    ASSERT_EQ(sidebar->rows()[0]->property("rowKind"), "rename");
    auto* field = sidebar->rows()[0]->findChild<QLineEdit*>();
    EXPECT_EQ(field->text(), "b");
    // Escape drops the rename without sending it.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(w->state().renamingPath());
    EXPECT_EQ(rig.shell->count("note.renameFile"), 0);

    // Asking only turns the row into a question; the state holds the path until the user confirms
    // or cancels.
    sidebar->askDeleteRow(b);
    ASSERT_EQ(sidebar->rows()[0]->property("rowKind"), "delete");
    auto* cancel = sidebar->rows()[0]->findChild<QPushButton*>("cancelDelete");
    EXPECT_EQ(cancel->text(), "取消");
    EXPECT_EQ(sidebar->rows()[0]->findChild<QPushButton*>("confirmDelete")->text(), "移到废纸篓");
    cancel->click();
    EXPECT_FALSE(w->state().pendingDelete());

    sidebar->revealRow(b);
    ASSERT_EQ(rig.shell->revealed.size(), 1u);
    EXPECT_EQ(rig.shell->revealed[0], QUrl::fromLocalFile("/n/b.md"));
}

TEST(NoteSearchOverlay, HintTextsFollowTheQuery) {
    NoteRig rig;
    auto w = rig.open(1, doc("/n/a.md", ""));
    NoteSearchOverlay* overlay = w->root()->searchHost();
    w->openSearch();
    rig.settle();
    EXPECT_TRUE(overlay->isVisible());
    // Fetches the row on each call, since it changes with the query. The cast holds only while the
    // single row is a hint label, so this is not used once there are hits.
    auto hint = [overlay] { return static_cast<QLabel*>(overlay->rows()[0])->text(); };
    EXPECT_EQ(hint(), "输入关键词,搜索所有笔记内容");
    // A query of blanks counts as no query, so the hint still invites typing and does not claim
    // that nothing was found.
    w->state().setSearchQuery(" \t ");
    EXPECT_EQ(hint(), "输入关键词,搜索所有笔记内容");
    w->state().setSearchQuery("zzz");
    EXPECT_EQ(hint(), "没有匹配的笔记");
    w->state().setHits({{"a.md", "/n/a.md", 3, "snip"}, {"b.md", "/n/b.md", 1, ""}});
    ASSERT_EQ(overlay->rows().size(), 2u);
    EXPECT_EQ(overlay->rows()[1]->height(), 34);  // no snippet: a single line
    EXPECT_GT(overlay->rows()[0]->height(), 34);
    EXPECT_EQ(overlay->closeButton()->toolTip(), "关闭 (Esc)");
    w->closeSearch();
    w->openSearch();
    EXPECT_EQ(overlay->field()->text(), "zzz");  // the query survives closing
    EXPECT_EQ(overlay->rows().size(), 2u);
}

TEST(NoteSettingsView, ShowsTheStoredSettingsAndWritesSingleKeys) {
    NoteRig rig;
    NoteSettingsView page(*rig.manager);
    EXPECT_TRUE(page.pinSwitch()->isChecked());
    EXPECT_EQ(page.folderLine()->text(), "默认位置");
    // The page itself is not shown in this test, so isVisible() would be false for every child;
    // isHidden() tells whether the button was hidden explicitly.
    EXPECT_TRUE(page.defaultButton()->isHidden());

    rig.shell->picked = QUrl::fromLocalFile("/home/me/笔记");
    page.chooseButton()->click();
    rig.settle();
    EXPECT_EQ(rig.shell->patches.back(), R"({"saveDir":"/home/me/笔记"})");
    // The message carries no values, so the folder shown must come from the stored settings.
    rig.shell->deliver("note/settingsChanged", "{}");
    EXPECT_EQ(page.folderLine()->text(), "/home/me/笔记");
    EXPECT_FALSE(page.defaultButton()->isHidden());

    // An empty saveDir stands for the default folder, which is why the button hides again
    // afterwards.
    page.defaultButton()->click();
    EXPECT_EQ(rig.shell->patches.back(), R"({"saveDir":""})");
    rig.shell->deliver("note/settingsChanged", "{}");
    EXPECT_EQ(page.folderLine()->text(), "默认位置");
    EXPECT_TRUE(page.defaultButton()->isHidden());

    // No picked folder is what a cancelled chooser gives, and it must not write a setting.
    rig.shell->picked.reset();
    std::size_t before = rig.shell->patches.size();
    page.chooseButton()->click();
    rig.settle();
    EXPECT_EQ(rig.shell->patches.size(), before);

    // Three blanks are not the empty string: they count as a chosen folder, are shown as they are,
    // and can be reset.
    rig.shell->settings = R"({"saveDir":"   "})";
    rig.shell->deliver("note/settingsChanged", "{}");
    EXPECT_EQ(page.folderLine()->text(), "   ");
    EXPECT_FALSE(page.defaultButton()->isHidden());

    page.pinSwitch()->click();
    EXPECT_EQ(rig.shell->patches.back(), R"({"alwaysOnTop":false})");
    EXPECT_FALSE(page.pinSwitch()->isChecked());
}

TEST(NoteSettingsView, OpenShowsTheFolderTheBackendUses) {
    NoteRig rig;
    NoteSettingsView page(*rig.manager);
    rig.answerNext("note.storageDir", reply(R"("/data/notes")"));
    page.openButton()->click();
    rig.settle();
    ASSERT_EQ(rig.shell->opened.size(), 1u);
    // The folder is opened with a trailing slash, although the reply has none.
    EXPECT_EQ(rig.shell->opened[0], QUrl::fromLocalFile("/data/notes/"));
    // When the folder cannot be learned nothing is opened, so the count stays at 1.
    rig.answerNext("note.storageDir", failure());
    page.openButton()->click();
    rig.settle();
    EXPECT_EQ(rig.shell->opened.size(), 1u);
}

}  // namespace
}  // namespace note::test
