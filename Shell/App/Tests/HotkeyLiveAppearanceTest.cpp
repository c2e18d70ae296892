/*
 * Builds the hotkey settings page over a board whose three actions end in different states, and
 * hands the builder to the shared live-switch check, which must report nothing. The board's grab
 * functions are plain lambdas, so no key is really taken from the desktop.
 */
#include "HotkeyBoard.h"
#include "HotkeySettingsPage.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"
#include "ZentKit/Tests/TestApp.h"

#include <gtest/gtest.h>

namespace zent::shell {
namespace {

// A free key, a key another program holds and no key: the three states a row can show.
struct BoardRig {
    HotkeyBoard board{HotkeyBoard::Grabs{[](int, QKeyCombination chord) -> std::optional<QString> {
                                             // A returned text is the reason a grab failed,
                                             // nullopt means it worked. Only chords on A fail, so
                                             // cmd+shift+a gets the problem and cmd+shift+v does
                                             // not.
                                             if (chord.key() == Qt::Key_A) return QStringLiteral("已被其他程序占用");
                                             return std::nullopt;
                                         },
                                         [](int) {}}};
    BoardRig() {
        board.add("clipboard", "剪贴板", "toggleHistory", "剪贴板历史", "cmd+shift+v");
        board.add("screenshot", "截图", "take", "截图", "cmd+shift+a");
        board.add("note", "悬浮笔记", "toggle", "显示或隐藏悬浮笔记", "");
        board.bindAll(JSONValue(JSONObject()));
    }
};

TEST(HotkeyLiveAppearanceTest, ThePageTakesTheNewColoursAtOnce) {
    zent::test::app();
    auto build = [] {
        // Each call makes a new board and a page on it, so nothing carries over between builds.
        return zent::test::withRig(std::make_shared<BoardRig>(), [](BoardRig& rig) {
            return new HotkeySettingsPage(rig.board, QStringLiteral("桌面说明"), {}, "zent-shell");
        });
    };
    EXPECT_EQ(zent::test::liveSwitchReport(build), "");
}

}  // namespace
}  // namespace zent::shell
