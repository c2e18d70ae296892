// Which keys paste into which window, by the class X gives it.
#include "TerminalPaste.h"

#include <gtest/gtest.h>

namespace zent::shell {
namespace {

TEST(TerminalPaste, EachTerminalGetsTheKeysItPastesWith) {
    const struct {
        const char* windowClass;  // as the terminal sets WM_CLASS
        PasteKeys keys;
    } cases[] = {
        {"XTerm", PasteKeys::shiftInsert},
        {"UXTerm", PasteKeys::shiftInsert},
        {"URxvt", PasteKeys::shiftInsert},
        {"st-256color", PasteKeys::shiftInsert},
        {"Alacritty", PasteKeys::controlShiftV},
        {"kitty", PasteKeys::controlShiftV},
        {"foot", PasteKeys::controlShiftV},
        {"org.wezfurlong.wezterm", PasteKeys::controlShiftV},
        {"Gnome-terminal", PasteKeys::controlShiftV},
        {"konsole", PasteKeys::controlShiftV},
        {"Xfce4-terminal", PasteKeys::controlShiftV},
        {"Tilix", PasteKeys::controlShiftV},
        {"Terminator", PasteKeys::controlShiftV},
        {"Lxterminal", PasteKeys::controlShiftV},
        {"io.elementary.terminal", PasteKeys::controlShiftV},
        // Everything else pastes with Ctrl+V, including programs whose names merely contain "st".
        {"firefox", PasteKeys::controlV},
        {"Gedit", PasteKeys::controlV},
        {"Steam", PasteKeys::controlV},
        {"libreoffice-writer", PasteKeys::controlV},
        {"", PasteKeys::controlV},
    };
    for (const auto& c : cases) EXPECT_EQ(pasteKeysFor(QString::fromUtf8(c.windowClass)), c.keys) << c.windowClass;
}

}  // namespace
}  // namespace zent::shell
