/*
 * Drives the note manager, in two tests through the module that owns it, against a scripted
 * backend, and checks which calls go out and what the windows show afterwards. Answers are queued
 * by method name before the step that asks for them, and settling the rig lets the replies reach
 * the windows. Where the recorded calls are cleared first, the counts that follow cover the next
 * step alone. Timers and the screen layout come from the rig, so nothing here depends on real time
 * or a real display.
 */
#include "NoteTestKit.h"

#include "Module.h"
#include "NoteEditor.h"
#include "NotePanel.h"
#include "NoteWinState.h"

#include "NoteKit/NoteFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace note::test {
namespace {

// Gives a marker instead of dereferencing null when "win" is missing or not a string, so a wrong
// call shows up as a readable mismatch.
std::string win(const zent::JSONValue& params) {
    const zent::JSONValue* w = params.get("win");
    return w && w->stringValue() ? *w->stringValue() : std::string("<none>");
}

// An id that is still loading has no window yet, so a second press could easily start a second
// load. The counts of one frameGet and one load show that it does not.
TEST(NoteManager, HotkeyOpensWindowOneOnceEvenWhenPressedWhileLoading) {
    NoteRig rig;
    zent::ModuleAction toggle = zent::ModuleAction::hotkey("toggle");
    Module module(rig.context, rig.timers.factory(), [&rig] { return rig.screens; });
    // Replies are held back, which keeps the window in its loading state while the second press
    // arrives.
    rig.shell->hold = true;
    module.handle(toggle);
    rig.settle();
    module.handle(toggle);
    module.handle(zent::ModuleAction::cardButton("toggle"));  // not a hotkey: ignored
    rig.settle();
    EXPECT_EQ(rig.shell->count("note.frameGet"), 1);
    EXPECT_EQ(win(rig.shell->params("note.frameGet")), "note");
    // The document is queued before anything is released, so it is there when the load gets its
    // answer. Two rounds of release and settle then carry the opening through to the finished
    // window.
    rig.shell->queued["note.load"].push_back(replyWith(doc("/n/2024-05-01.md", "hello")));
    rig.shell->release();
    rig.settle();
    rig.shell->release();
    rig.settle();
    ASSERT_EQ(module.manager().windows().size(), 1u);
    auto window = module.manager().windows().at(1);
    EXPECT_TRUE(window->panel().isVisible());
    EXPECT_EQ(window->editor().text(), "hello");
    EXPECT_EQ(rig.shell->count("note.load"), 1);
}

// Both answers are bad, a failed frame and a null document, yet the user gets a single toast.
TEST(NoteManager, AFailedLoadToastsRegistersNothingAndTheNextTryWorks) {
    NoteRig rig;
    rig.answerNext("note.frameGet", failure());
    rig.answerNext("note.load", reply("null"));
    rig.manager->show(1, false);
    rig.settle();
    EXPECT_TRUE(rig.manager->windows().empty());
    // The id must leave the opening state after a failure, or the next try would be taken for a
    // press during loading.
    EXPECT_FALSE(rig.manager->isOpening(1));
    ASSERT_EQ(rig.shell->toasts.size(), 1u);
    EXPECT_EQ(rig.shell->toasts[0], "悬浮笔记还没准备好,请稍后再试");
    EXPECT_TRUE(rig.open(1, doc("/n/a.md", "a")));
}

// With 1, 2 and 4 open the gap 3 is next; removing 2 makes 2 the smallest free id; while 2 is
// loading again the answer goes back to 3.
TEST(NoteManager, NextIdTakesTheSmallestIdNeitherRegisteredNorOpening) {
    NoteRig rig;
    rig.open(1, doc("/n/a.md", ""));
    rig.open(2, doc("/n/b.md", ""));
    rig.open(4, doc("/n/d.md", ""));
    EXPECT_EQ(rig.manager->nextID(), 3);
    rig.manager->remove(rig.manager->windows().at(2).get());
    EXPECT_EQ(rig.manager->nextID(), 2);
    // Holding the replies keeps id 2 in the opening state, where it has no window but must still
    // count as taken.
    rig.shell->hold = true;
    rig.manager->show(2, false);
    EXPECT_TRUE(rig.manager->isOpening(2));
    EXPECT_EQ(rig.manager->nextID(), 3);
    rig.shell->release();
    rig.settle();
}

TEST(NoteManager, ToggleHidesEveryWindowThenShowsThemAllReloaded) {
    NoteRig rig;
    auto one = rig.open(1, doc("/n/a.md", "a"));
    auto two = rig.open(2, doc("/n/b.md", "b"));
    // One window is hidden beforehand. The toggle must not flip each window by itself: as long as
    // one is visible, all end up hidden.
    two->panel().hide();
    rig.shell->calls.clear();
    rig.manager->toggleAll();
    rig.settle();
    EXPECT_FALSE(one->panel().isVisible());
    EXPECT_FALSE(two->panel().isVisible());
    EXPECT_EQ(rig.shell->count("note.frameChanged"), 2);
    EXPECT_EQ(rig.shell->count("note.write"), 0);  // nothing unsaved
    rig.shell->calls.clear();
    // Answers are handed out in the order they were queued, so the first document belongs to
    // window 1 and the second to window 2, as the parameters checked below confirm.
    rig.answerNext("note.load", replyWith(doc("/n/a.md", "a")));
    rig.answerNext("note.load", replyWith(doc("/n/b.md", "b")));
    rig.manager->toggleAll();
    rig.settle();
    EXPECT_TRUE(one->panel().isVisible());
    EXPECT_TRUE(two->panel().isVisible());
    ASSERT_EQ(rig.shell->count("note.load"), 2);
    EXPECT_EQ(win(rig.shell->params("note.load", 0)), "note");
    EXPECT_EQ(win(rig.shell->params("note.load", 1)), "note-2");
}

// The loaded text is the common base. The disk has gained a quote block after it and the editor
// has gained "mine", so the result is the editor's text followed by the block.
TEST(NoteManager, OpenEventMergesAppendedTextIntoUnsavedEdits) {
    NoteRig rig;
    auto one = rig.open(1, doc("/n/today.md", "# Day\n\nfirst\n"));
    one->editor().setText("# Day\n\nfirst\nmine  \n", MDRange{5, 0});
    one->textChanged();
    ASSERT_TRUE(one->isDirty());
    rig.answerNext("note.load", replyWith(doc("/n/today.md", "# Day\n\nfirst\n\n> 来自日历\n> 提醒\n")));
    rig.shell->deliver("note/open", R"({"id":1,"path":"/n/today.md"})");
    rig.settle();
    // The two spaces and the line end after "mine" are dropped before the block is joined on,
    // which leaves exactly one blank line between them.
    EXPECT_EQ(one->editor().text(), "# Day\n\nfirst\nmine\n\n> 来自日历\n> 提醒\n");
    EXPECT_EQ(one->editor().selection(), (MDRange{5, 0}));
    // The saved text is what the disk holds, not the merged text. The window therefore stays
    // unsaved and a later save still has something to write.
    EXPECT_EQ(one->lastSaved(), "# Day\n\nfirst\n\n> 来自日历\n> 提醒\n");
    EXPECT_FALSE(one->state().saved());
    EXPECT_TRUE(rig.timers.pending(std::chrono::milliseconds(900)));
    EXPECT_EQ(rig.shell->count("note.write"), 0);
}

TEST(NoteManager, OpenEventThatDoesNotDecodeIsIgnored) {
    NoteRig rig;
    // The first payload has a string where the integer id belongs, the second has no path. Either
    // one is dropped before a window starts to open.
    for (const char* payload : {R"({"id":"1","path":"/p"})", R"({"id":1})"}) rig.shell->deliver("note/open", payload);
    rig.settle();
    EXPECT_EQ(rig.shell->count("note.frameGet"), 0);
    EXPECT_TRUE(rig.manager->windows().empty());
}

// One window per file: a file already shown brings its window forward without asking the backend,
// and any other file is first bound to a free id with setFile.
TEST(NoteManager, OpeningAFileAWindowShowsMakesNoCallAndOtherFilesBindANewWindow) {
    NoteRig rig;
    auto one = rig.open(1, doc("/n/caf\u00e9.md", "a"));
    one->panel().hide();
    rig.shell->calls.clear();
    // The same path in decomposed form is the same file.
    rig.manager->openFile(QString::fromUtf8("/n/cafe\u0301.md"));
    rig.settle();
    EXPECT_TRUE(rig.shell->calls.empty());
    EXPECT_TRUE(one->panel().isVisible());

    // A null answer to setFile means the file was refused, so there is a toast and no new window.
    rig.answerNext("note.setFile", reply("null"));
    rig.manager->openFile("/elsewhere/x.md");
    rig.settle();
    EXPECT_EQ(rig.shell->toasts.back(), "只能打开笔记目录(含子文件夹)里的 .md 文件");
    EXPECT_EQ(rig.manager->windows().size(), 1u);

    // The refused file used up no id, so this one is bound to window 2 and then loaded like any
    // other note.
    rig.answerNext("note.setFile", replyWith(doc("/n/sub/b.md", "b", 2)));
    rig.answerNext("note.load", replyWith(doc("/n/sub/b.md", "b", 2)));
    rig.manager->openFile("/n/sub/b.md");
    rig.settle();
    EXPECT_EQ(win(rig.shell->params("note.setFile")), "note-2");
    ASSERT_EQ(rig.manager->windows().count(2), 1u);
    EXPECT_EQ(rig.manager->windows().at(2)->state().path(), "/n/sub/b.md");
}

TEST(NoteManager, PinFromOneWindowWritesOneKeyAndPinsEveryWindow) {
    NoteRig rig(R"({"alwaysOnTop":false})");
    auto one = rig.open(1, doc("/n/a.md", ""));
    auto two = rig.open(2, doc("/n/b.md", ""));
    EXPECT_FALSE(one->state().pinned());
    EXPECT_FALSE(two->panel().isFloating());
    rig.manager->setPinned(true);
    ASSERT_EQ(rig.shell->patches.size(), 1u);
    // The patch carries just the changed key; writing the whole record would also store settings
    // the user never touched.
    EXPECT_EQ(rig.shell->patches[0], R"({"alwaysOnTop":true})");
    for (auto& w : {one, two}) {
        EXPECT_TRUE(w->state().pinned());
        EXPECT_TRUE(w->panel().isFloating());
    }
    // A refused patch leaves the windows on what the shell still has.
    rig.shell->refusePatches = true;
    // The shell refuses this patch, so its setting is still true and the windows must keep showing
    // that.
    rig.manager->setPinned(false);
    EXPECT_TRUE(one->state().pinned());
}

TEST(NoteManager, SettingsChangesActOnlyOnRealChanges) {
    NoteRig rig;
    auto one = rig.open(1, doc("/n/a.md", ""));
    auto two = rig.open(2, doc("/n/b.md", ""));
    // Only window 1 gets its tree opened, which is what lets the later count tell the two windows
    // apart.
    rig.answerNext("note.tree", reply("[]"));
    one->toggleTree();
    rig.settle();
    rig.shell->calls.clear();
    int changes = 0;
    QObject::connect(rig.manager.get(), &NoteManager::cfgChanged, [&changes] { ++changes; });

    // Writing the defaults out changes the record but not its meaning: the signal is sent, yet no
    // window calls the backend.
    rig.shell->settings = R"({"alwaysOnTop":true,"saveDir":""})";  // the defaults written out
    rig.shell->deliver("note/settingsChanged", "{}");
    rig.settle();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(rig.shell->calls.empty());

    rig.shell->settings = R"({"alwaysOnTop":false,"saveDir":"/elsewhere"})";
    rig.shell->deliver("note/settingsChanged", "{}");
    rig.settle();
    EXPECT_FALSE(one->state().pinned());
    EXPECT_FALSE(two->panel().isFloating());
    ASSERT_EQ(rig.shell->count("note.tree"), 1);  // only the window with its tree open
    EXPECT_EQ(win(rig.shell->params("note.tree")), "note");

    rig.shell->settings = R"({"alwaysOnTop":"yes"})";  // undecodable: both count as absent
    rig.shell->deliver("note/settingsChanged", "{}");
    rig.settle();
    // Pinned falls back to its default of true, although the last readable setting was false.
    EXPECT_TRUE(one->state().pinned());
}

TEST(NoteManager, ASaveReachesOtherWindowsOnTheFileUnlessTheyHaveEdits) {
    NoteRig rig;
    auto a = rig.open(1, doc("/n/shared.md", "old"));
    auto b = rig.open(2, doc("/n/shared.md", "old"));
    auto c = rig.open(3, doc("/n/shared.md", "old"));
    auto other = rig.open(4, doc("/n/other.md", "old"));
    // Window 3 has its own text and must keep it, while window 2 is unedited and may take over
    // what window 1 saves.
    c->editor().setText("mine", std::nullopt);
    b->editor().setSelection({2, 0});
    a->editor().setText("new text", std::nullopt);
    rig.answerNext("note.write", reply("true"));
    a->flushSave();
    rig.settle();
    EXPECT_EQ(b->editor().text(), "new text");
    EXPECT_EQ(b->lastSaved(), "new text");
    // The caret stays where it was even though the text under it was replaced.
    EXPECT_EQ(b->editor().selection(), (MDRange{2, 0}));
    EXPECT_EQ(c->editor().text(), "mine");
    EXPECT_EQ(other->editor().text(), "old");
}

TEST(NoteManager, ATreeRenameMovesEveryWindowOnTheOldPath) {
    NoteRig rig;
    auto a = rig.open(1, doc("/n/a.md", "x"));
    auto b = rig.open(2, doc("/n/a.md", "x"));
    // Two windows show the same file, so both must follow the move. The base folder changes with
    // it, from /n to /n/sub.
    rig.manager->fileRenamed("/n/a.md", "/n/sub/z.md", nullptr);
    for (auto& w : {a, b}) {
        EXPECT_EQ(w->state().path(), "/n/sub/z.md");
        EXPECT_EQ(w->state().title(), "z.md");
        EXPECT_EQ(w->editor().baseDir(), std::optional<QString>("/n/sub"));
    }
}

TEST(NoteManager, TerminationWritesUnsavedTextBeforeReturning) {
    QTemporaryDir dir;
    std::string path = (dir.path() + "/a.md").toStdString();
    // This test needs a real file, because the text written at the end does not pass through the
    // scripted backend.
    atomicWriteNote("start", path);
    NoteRig rig;
    Module module(rig.context, rig.timers.factory(), [&rig] { return rig.screens; });
    rig.answerNext("note.frameGet", reply("null"));
    rig.answerNext("note.load", replyWith(doc(path, "start")));
    module.manager().show(1, false);
    rig.settle();
    auto one = module.manager().windows().at(1);
    one->editor().setText("start and more", std::nullopt);
    // Nothing settles the event loop after this call, so the text must be on disk by the time it
    // returns. The absence of note.write shows that the write went straight to the file.
    module.willTerminate();
    EXPECT_EQ(readNoteText(path).value_or(""), "start and more");
    EXPECT_FALSE(one->isDirty());
    EXPECT_EQ(rig.shell->count("note.write"), 0);
}

}  // namespace
}  // namespace note::test
