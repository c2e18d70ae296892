// The settings' key fields on a real X server, keys typed by xdotool: while a field has the
// focus, a key the shell holds reaches the field instead of running its action (and is not
// stored as "no key"); once the field is left, the keys are the shell's again.
#include "HotkeyBoard.h"
#include "HotkeyGrabber.h"
#include "HotkeySettingsPage.h"

#include "ZentBase/ChildProcess.h"
#include "ZentKit/Tests/TestApp.h"

#include <gtest/gtest.h>

#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;

void typeKeys(const std::string& keys) {
    ChildOptions options;
    options.timeout = 5s;
    ChildResult done = runChild({"xdotool", "key", keys}, options);
    ASSERT_EQ(done.exitStatus, 0) << done.err;
}

TEST(HotkeyField, AKeyTheShellHoldsIsRecordedWhileEditingAndRunsAgainAfter) {
    if (!findProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    zent::test::app();
    std::vector<int> pressed;
    std::unique_ptr<HotkeyGrabber> grabber = HotkeyGrabber::create([&](int id) { pressed.push_back(id); });
    if (!grabber) GTEST_SKIP() << "not on X11";
    HotkeyBoard board(HotkeyBoard::Grabs{[&](int id, QKeyCombination chord) { return grabber->grab(id, chord); },
                                         [&](int id) { grabber->release(id); }});
    board.add("clipboard", "剪贴板", "toggleHistory", "剪贴板历史", "ctrl+alt+k");
    board.add("note", "悬浮笔记", "toggle", "显示或隐藏悬浮笔记", "ctrl+alt+j");
    board.bindAll(JSONValue(JSONObject()));
    ASSERT_FALSE(board.bindings()[0].problem) << board.bindings()[0].problem->toStdString();

    int stored = 0;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* elsewhere = new QLineEdit;
    column->addWidget(elsewhere);
    auto* page = new HotkeySettingsPage(
        board, QString(), [&] { ++stored; }, "zent-shell");
    column->addWidget(page);
    QKeySequenceEdit* field = page->editor(0);
    int finished = 0;
    QObject::connect(field, &QKeySequenceEdit::editingFinished, [&] { ++finished; });
    window.show();
    window.activateWindow();
    elsewhere->setFocus();
    ASSERT_TRUE(zent::test::waitUntil([&] { return elsewhere->hasFocus(); }, 5000));

    typeKeys("ctrl+alt+k");
    ASSERT_TRUE(zent::test::waitUntil([&] { return pressed.size() == 1; }, 5000)) << "the key is the shell's";

    field->setFocus();
    ASSERT_TRUE(zent::test::waitUntil([&] { return field->hasFocus(); }, 5000));
    typeKeys("ctrl+alt+k");
    ASSERT_TRUE(zent::test::waitUntil([&] { return finished == 1 || pressed.size() == 2; }, 5000));
    ASSERT_EQ(pressed.size(), 1u) << "the action ran instead of the field taking its key";
    ASSERT_TRUE(zent::test::waitUntil([&] { return finished == 1; }, 5000));
    EXPECT_EQ(field->keySequence().toString(QKeySequence::PortableText), "Ctrl+Alt+K");
    EXPECT_EQ(board.bindings()[0].keyText(), "Ctrl+Alt+K") << "the key is kept, not stored as none";
    EXPECT_EQ(stored, 0);
    // Another action's key reaches the field as well.
    typeKeys("ctrl+alt+j");
    ASSERT_TRUE(zent::test::waitUntil([&] { return finished == 2; }, 5000));
    EXPECT_EQ(field->keySequence().toString(QKeySequence::PortableText), "Ctrl+Alt+J");
    EXPECT_EQ(pressed.size(), 1u) << "no action ran while the user typed a key";

    elsewhere->setFocus();
    ASSERT_TRUE(zent::test::waitUntil([&] { return !field->hasFocus(); }, 5000));
    typeKeys("ctrl+alt+j");
    ASSERT_TRUE(zent::test::waitUntil([&] { return pressed.size() == 2; }, 5000)) << "the keys are the shell's again";
    EXPECT_EQ(pressed.back(), 1);

    // Closing the settings window in the middle of typing a key gives the keys back as well.
    field->setFocus();
    ASSERT_TRUE(zent::test::waitUntil([&] { return field->hasFocus() && board.grabsSuspended(); }, 5000));
    window.hide();
    ASSERT_TRUE(zent::test::waitUntil([&] { return !board.grabsSuspended(); }, 5000));
    typeKeys("ctrl+alt+j");
    EXPECT_TRUE(zent::test::waitUntil([&] { return pressed.size() == 3; }, 5000));
}

}  // namespace
}  // namespace zent::shell
