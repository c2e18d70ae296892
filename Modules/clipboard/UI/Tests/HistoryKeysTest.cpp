// The history window's keyboard map, sent through the application as real key presses.
#include "ClipTestKit.h"
#include "HistoryKeys.h"
#include "HistoryWindow.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace clipboard::test {
namespace {

// Sends key clicks to a history window over a scripted shell and checks three outcomes: the
// model's selection, the calls the shell recorded, and the text left in the search field. KeysRig
// builds the stage on top of ModelRig: a host widget carrying the window name, the content as its
// child, then the shown event and enough fake time for waits to run out. Tests spin the event loop
// after a key before reading results. Rows have ids 1 to 4, so selection index n stands for id n +
// 1.
struct KeysRig : ModelRig {
    QWidget window;
    HistoryWindow* content;
    explicit KeysRig(std::string settings = "{}") : ModelRig(rows(4), std::move(settings)) {
        window.setObjectName(HistoryKeys::windowName);
        // The host owns the content. As a member of the derived rig, the host is destroyed before
        // the base's model, so the content never outlives the model it refers to.
        content = new HistoryWindow(*model, &window);
        window.resize(760, 480);
        window.show();
        showHistory();
        delays.advance(100);
    }
    QLineEdit* field() { return content->searchField(); }
    // Returns every recorded window operation in order, without filtering for hides. Comparing the
    // result with a single hide therefore also proves that nothing else was asked of the window.
    std::vector<zent::WindowOp> hides() {
        std::vector<zent::WindowOp> out;
        for (auto& [m, name, op] : shell->windowOps) out.push_back(op);
        return out;
    }
};

TEST(HistoryKeys, ArrowsMoveAndTypingReachesTheField) {
    KeysRig rig;
    QTest::keyClick(rig.field(), Qt::Key_Down);
    zent::test::spin(5);
    QTest::keyClick(rig.field(), Qt::Key_Down);
    zent::test::spin(5);
    // Two presses from the initial index 0 give 2, and the Up below brings it back to 1.
    EXPECT_EQ(rig.model->sel(), 2);
    QTest::keyClick(rig.field(), Qt::Key_Up);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->sel(), 1);
    // A bare letter, a bare digit and Backspace must edit the text: "p1" becomes "p", with no
    // entry pinned or deleted on the way.
    QTest::keyClicks(rig.field(), "p1");
    zent::test::spin(5);
    QTest::keyClick(rig.field(), Qt::Key_Backspace);
    zent::test::spin(5);
    EXPECT_EQ(rig.field()->text(), "p");
    EXPECT_EQ(rig.shell->count("clip.pin"), 0);
    EXPECT_EQ(rig.shell->count("clip.delete"), 0);
}

// Ctrl+n pastes the n-th row of the list as shown, search filter applied; only when turned on.
TEST(HistoryKeys, QuickPastePicksTheNthVisibleRow) {
    KeysRig off;
    QTest::keyClick(off.field(), Qt::Key_2, Qt::ControlModifier);
    zent::test::spin(5);
    EXPECT_EQ(off.shell->count("clip.paste"), 0);

    KeysRig rig(R"({"quickPaste":true})");
    // Replaces the list answer after the first load, so the search typed next brings back ids 11
    // to 13. Ctrl+2 must then give 12, the second of these rows, and not id 2 from the first list.
    rig.shell->answers["clip.list"] = listAnswer({textEntry(11, "cat"), textEntry(12, "catalog"), textEntry(13, "concat")});
    QTest::keyClicks(rig.field(), "cat");
    // The search sits behind a fake delay, so the new rows only arrive once time is moved on.
    rig.delays.advance(100);
    rig.settle();
    ASSERT_EQ(rig.content->rows().size(), 3u);
    QTest::keyClick(rig.field(), Qt::Key_2, Qt::ControlModifier);
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.paste"), zent::JSONValue::parse(R"({"id":12})"));
    // The digit of the shortcut must not end up in the search text.
    EXPECT_EQ(rig.field()->text(), "cat");
    // A row past the end: the key is not taken and nothing is pasted.
    QTest::keyClick(rig.field(), Qt::Key_5, Qt::ControlModifier);
    zent::test::spin(5);
    EXPECT_EQ(rig.shell->count("clip.paste"), 1);
}

// Shift+Return pastes the text alone once turned on; until then it pastes as Return does.
TEST(HistoryKeys, ShiftReturnPastesTheTextWhenTurnedOn) {
    // Each pass builds its own rig, because the setting is handed over at construction. Both
    // passes paste id 1, the first row; only the second adds the "as" field.
    for (bool on : {false, true}) {
        KeysRig rig(on ? R"({"shiftPastesText":true})" : "{}");
        QTest::keyClick(rig.field(), Qt::Key_Return, Qt::ShiftModifier);
        zent::test::spin(5);
        EXPECT_EQ(*rig.shell->lastParams("clip.paste"), zent::JSONValue::parse(on ? R"({"id":1,"as":"text"})" : R"({"id":1})"));
    }
}

TEST(HistoryKeys, CommandKeysActOnTheSelectedEntry) {
    KeysRig rig;
    rig.model->select(1);
    QTest::keyClick(rig.field(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    zent::test::spin(5);
    // Index 1 is id 2. The entry starts unpinned, so the key asks for pinned to be true.
    EXPECT_EQ(*rig.shell->lastParams("clip.pin"), zent::JSONValue::parse(R"({"id":2,"pinned":true})"));
    // The field is empty here, which is what lets Delete act on the entry instead of on text.
    QTest::keyClick(rig.field(), Qt::Key_Delete);
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.delete"), zent::JSONValue::parse(R"({"id":2})"));
    rig.shell->answers["clip.copy"] = reply("true");
    QTest::keyClick(rig.field(), Qt::Key_Return, Qt::ControlModifier);
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.copy"), zent::JSONValue::parse(R"({"id":2})"));
    // One hide in total: the copy asks for it, while the pin and the delete before it asked for
    // none.
    EXPECT_EQ(rig.hides(), std::vector<zent::WindowOp>{zent::WindowOp::hide});
}

TEST(HistoryKeys, EditingKeysInAFilledFieldStayTheField) {
    KeysRig rig;
    rig.model->select(1);
    QTest::keyClicks(rig.field(), "red apple");
    zent::test::spin(5);
    // Ctrl+Backspace deletes the previous word, never an entry.
    QTest::keyClick(rig.field(), Qt::Key_Backspace, Qt::ControlModifier);
    zent::test::spin(5);
    EXPECT_EQ(rig.field()->text(), "red ");
    // Delete with text in the field deletes text, not the entry.
    rig.field()->setCursorPosition(0);
    QTest::keyClick(rig.field(), Qt::Key_Delete);
    zent::test::spin(5);
    EXPECT_EQ(rig.field()->text(), "ed ");
    EXPECT_EQ(rig.shell->count("clip.delete"), 0);
    // Unfocused, Delete reaches the selected entry whatever the field holds.
    rig.field()->clearFocus();
    QTest::keyClick(&rig.window, Qt::Key_Delete);
    zent::test::spin(5);
    EXPECT_EQ(rig.shell->count("clip.delete"), 1);
}

TEST(HistoryKeys, ReturnPastesOnceAndLeavesTheWindow) {
    KeysRig rig;
    // Holding the answer keeps the first paste outstanding while the second key arrives. The
    // keypad's Enter is a different Qt key from Return, so both are tried, and together they may
    // make only one call.
    rig.shell->holding.insert("clip.paste");
    QTest::keyClick(rig.field(), Qt::Key_Return);
    zent::test::spin(5);
    QTest::keyClick(rig.field(), Qt::Key_Enter, Qt::KeypadModifier);
    zent::test::spin(5);
    EXPECT_EQ(rig.shell->count("clip.paste"), 1);
    EXPECT_EQ(*rig.shell->lastParams("clip.paste"), zent::JSONValue::parse(R"({"id":1})"));
    // With the paste still unanswered, no window operation has been requested.
    EXPECT_TRUE(rig.hides().empty());
}

TEST(HistoryKeys, TabAndBacktabZoomEscapeHides) {
    KeysRig rig;
    QTest::keyClick(rig.field(), Qt::Key_Tab);
    zent::test::spin(5);
    EXPECT_TRUE(rig.model->zoom());
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
    QTest::keyClick(rig.field(), Qt::Key_Backtab, Qt::ShiftModifier);
    zent::test::spin(5);
    EXPECT_FALSE(rig.model->zoom());
    // Tab must not move the focus away from the field. An inactive window has no focus widget to
    // report, so the check only counts when the window is active.
    EXPECT_TRUE(rig.field()->hasFocus() || !rig.window.isActiveWindow());
    QTest::keyClick(rig.field(), Qt::Key_Escape, Qt::ShiftModifier);
    zent::test::spin(5);
    EXPECT_EQ(rig.hides(), std::vector<zent::WindowOp>{zent::WindowOp::hide});
}

TEST(HistoryKeys, ReturnOnAnEmptyListDoesNothing) {
    // KeysRig always lists four rows, so the window is put together by hand here over an empty
    // list.
    ModelRig rig(std::vector<ClipEntry>{});
    QWidget window;
    window.setObjectName(HistoryKeys::windowName);
    auto* content = new HistoryWindow(*rig.model, &window);
    window.show();
    rig.showHistory();
    QTest::keyClick(content->searchField(), Qt::Key_Return);
    zent::test::spin(5);
    EXPECT_EQ(rig.shell->count("clip.paste"), 0);
}

TEST(HistoryKeys, WhileAnInputMethodComposesItsKeysPassThrough) {
    KeysRig rig;
    // A preedit string without a commit leaves the field composing. Down and Return then belong to
    // the input method, so the selection stays at 0 and nothing is pasted.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(rig.field(), &composing);
    QTest::keyClick(rig.field(), Qt::Key_Down);
    zent::test::spin(5);
    QTest::keyClick(rig.field(), Qt::Key_Return);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->sel(), 0);
    EXPECT_EQ(rig.shell->count("clip.paste"), 0);
    // A default event has an empty preedit, so sending it with a commit string ends the
    // composition. The next Down moves from 0 to 1 again.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(rig.field(), &committed);
    QTest::keyClick(rig.field(), Qt::Key_Down);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->sel(), 1);
}

TEST(HistoryKeys, OtherWindowsAndAHiddenHistoryAreLeftAlone) {
    KeysRig rig;
    // A separate top-level field without the history window's name, whose keys must neither move
    // the selection nor hide anything.
    QLineEdit other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Down);
    zent::test::spin(5);
    QTest::keyClick(&other, Qt::Key_Escape);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->sel(), 0);
    EXPECT_TRUE(rig.hides().empty());
    // Only the event says the window is hidden; the rig's own widget stays shown and still
    // receives the key, which must have no effect.
    rig.event("windowHidden");
    QTest::keyClick(rig.field(), Qt::Key_Down);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->sel(), 0);
}

}  // namespace
}  // namespace clipboard::test
