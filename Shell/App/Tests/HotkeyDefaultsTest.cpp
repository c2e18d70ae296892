// The hotkeys the modules bring must not take keys from the desktop or from the programs people
// use all day: every default of every manifest is checked against what GNOME, KDE Plasma and
// Xfce bind out of the box, and what terminals, Firefox, Chromium, LibreOffice and VS Code bind.
#include "HotkeyBoard.h"
#include "HotkeyChord.h"

#include "ZentProto/Manifest.h"

#include <gtest/gtest.h>

#include <QKeySequence>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;

// Both are string literals. The chord is parsed anew at each lookup, so a misspelt one does not
// stop the build; the first test below catches it.
struct KnownBinding {
    const char* chord;  // as a manifest or the settings write it
    const char* boundBy;
};

// Single chords, bound out of the box.
const KnownBinding knownBindings[] = {
    // GNOME (mutter, GNOME Shell, settings daemon; Ubuntu's additions)
    {"super+a", "GNOME: show applications"},
    {"super+s", "GNOME: quick settings"},
    {"super+v", "GNOME: notification list"},
    {"super+m", "GNOME: notification list; Xfce: mail"},
    {"super+n", "GNOME: focus the notification"},
    {"super+l", "GNOME, KDE: lock the screen"},
    {"super+h", "GNOME: hide the window"},
    {"super+d", "GNOME (Ubuntu), KDE: show the desktop"},
    {"super+p", "GNOME, KDE, Xfce: display mode"},
    {"super+o", "GNOME: rotation lock"},
    {"super+escape", "GNOME: restore shortcuts"},
    {"super+space", "GNOME: next input source"},
    {"super+shift+space", "GNOME: previous input source"},
    {"super+tab", "GNOME, Xfce: switch applications"},
    {"super+shift+tab", "GNOME, KDE: switch back"},
    {"super+`", "GNOME: switch windows of an application"},
    {"super+alt+8", "GNOME: zoom"},
    {"super+alt+s", "GNOME: screen reader"},
    {"super+alt+=", "GNOME: zoom in"},
    {"super+alt+-", "GNOME: zoom out"},
    {"ctrl+alt+shift+r", "GNOME: record the screen"},
    {"ctrl+shift+u", "GTK and IBus: Unicode entry; kitty: Unicode input"},
    {"alt+space", "GNOME: window menu; KDE: KRunner"},
    {"alt+tab", "every desktop: switch windows"},
    {"alt+shift+tab", "every desktop: switch back"},
    {"alt+escape", "GNOME: switch windows directly"},
    {"alt+`", "GNOME: switch windows of an application"},
    {"ctrl+alt+tab", "GNOME: switch system controls"},
    {"ctrl+alt+delete", "every desktop: log out"},
    {"ctrl+alt+t", "Ubuntu, Xfce: terminal"},
    {"print", "every desktop: screenshot"},
    {"alt+print", "GNOME, Xfce: window screenshot"},
    {"shift+print", "GNOME, KDE, Xfce: screenshot"},
    // KDE Plasma (KWin, Klipper, Spectacle, KRunner)
    {"meta+v", "KDE: Klipper's history"},
    {"meta+ctrl+x", "KDE: Klipper's actions"},
    {"meta+e", "KDE: Dolphin; Xfce: Thunar"},
    {"meta+w", "KDE: overview"},
    {"meta+g", "KDE: grid"},
    {"meta+t", "KDE: tiling editor; Xfce: terminal"},
    {"meta+q", "KDE: activities"},
    {"meta+alt+k", "KDE: next keyboard layout"},
    {"meta+shift+s", "KDE: Spectacle, region"},
    {"meta+print", "KDE: Spectacle, window"},
    {"meta+shift+print", "KDE: Spectacle, region"},
    {"meta+ctrl+print", "KDE: Spectacle, window under the pointer"},
    {"meta+=", "KDE: zoom in"},
    {"meta+-", "KDE: zoom out"},
    {"meta+0", "KDE: zoom reset"},
    {"ctrl+escape", "KDE: system monitor; Xfce: desktop menu"},
    {"ctrl+alt+escape", "KDE: kill a window; Xfce: xkill"},
    {"ctrl+alt+l", "KDE, Xfce: lock the screen"},
    // Xfce (xfwm4 and its command shortcuts)
    {"super+r", "Xfce: application finder"},
    {"super+w", "Xfce: web browser"},
    {"ctrl+alt+f", "Xfce: Thunar"},
    {"ctrl+alt+d", "Xfce: show the desktop"},
    {"alt+insert", "Xfce: add a workspace"},
    {"alt+delete", "Xfce: remove a workspace"},
    // Terminals, browsers, editors beyond the letter families below
    {"shift+insert", "terminals: paste the selection"},
    {"ctrl+shift+return", "kitty: new window"},
    {"ctrl+shift+space", "Alacritty: vi mode"},
    {"ctrl+shift+pgup", "terminals: move the tab"},
    {"ctrl+shift+pgdown", "terminals: move the tab"},
    {"ctrl+pgup", "terminals, browsers: previous tab"},
    {"ctrl+pgdown", "terminals, browsers: next tab"},
    {"ctrl+tab", "browsers, VS Code: next tab"},
    {"ctrl+shift+tab", "browsers, VS Code: previous tab"},
    {"ctrl+shift+delete", "Firefox, Chromium: clear history"},
    {"ctrl+`", "VS Code: terminal"},
    {"ctrl+shift+`", "VS Code: new terminal"},
    {"ctrl+shift+up", "VS Code, Konsole: lines and scrolling"},
    {"ctrl+shift+down", "VS Code, Konsole: lines and scrolling"},
    {"ctrl+alt+c", "LibreOffice: comment"},
    {"ctrl+alt+shift+v", "LibreOffice: paste unformatted"},
    {"alt+left", "browsers: back"},
    {"alt+right", "browsers: forward"},
    {"alt+home", "browsers: home page"},
};

// Whole families of chords, each bound key by key somewhere.
struct KnownFamily {
    // Gets the modifiers and the key apart. A comparison with == wants exactly those modifiers,
    // while a test with & lets others join, so the choice decides how wide a family is.
    std::function<bool(Qt::KeyboardModifiers, int key)> holds;
    const char* boundBy;
};

// Qt gives letters and digits the codes of upper-case ASCII, each group without gaps, so ranges
// suffice. A letter has the same code with or without Shift; that shows only in the modifiers.
bool letterOrDigit(int key) {
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}
// F13 and above are left out, so chords with them belong to no function key family.
bool functionKey(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F12;
}
// Decides on the key alone; the families that use it add the Meta or the Ctrl+Alt condition.
bool arrowOrPage(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
           key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
}

// Asked in this order, the first match giving the name. The first family ignores the key: without
// Ctrl, Alt or Meta a chord counts as typing, so a bare F5 is taken as well. Meta+Ctrl+Alt+Left
// fits both arrow families and is reported under the earlier one, tiling.
const KnownFamily knownFamilies[] = {
    {[](Qt::KeyboardModifiers m, int) { return m == Qt::NoModifier || m == Qt::ShiftModifier; }, "typing"},
    {[](Qt::KeyboardModifiers m, int k) { return m == Qt::ControlModifier && letterOrDigit(k); },
     "every program (editing, readline's control keys in terminals)"},
    {[](Qt::KeyboardModifiers m, int k) { return m == Qt::AltModifier && letterOrDigit(k); },
     "menu mnemonics, readline in terminals"},
    {[](Qt::KeyboardModifiers m, int k) {
         // Letters only and exactly these two modifiers: Ctrl+Shift+1 and Meta+Ctrl+Shift+V both
         // fall outside.
         return m == (Qt::ControlModifier | Qt::ShiftModifier) && k >= Qt::Key_A && k <= Qt::Key_Z;
     },
     "terminals (copy, paste, tabs, find, splits), Firefox and Chromium (add-ons, bookmarks, tools, private "
     "windows), VS Code (views, palette)"},
    {[](Qt::KeyboardModifiers m, int k) { return m == Qt::MetaModifier && k >= Qt::Key_1 && k <= Qt::Key_9; },
     "GNOME, KDE: open the dock's or task manager's n-th program"},
    {[](Qt::KeyboardModifiers m, int k) { return (m & Qt::MetaModifier) && arrowOrPage(k); },
     "GNOME, KDE: tiling, monitors, workspaces"},
    {[](Qt::KeyboardModifiers m, int k) {
         // Further modifiers may join, so Ctrl+Alt+Shift+Left is held too.
         return (m & Qt::ControlModifier) && (m & Qt::AltModifier) && arrowOrPage(k);
     },
     "Xfce, GNOME: workspaces"},
    {[](Qt::KeyboardModifiers m, int k) { return m == (Qt::ControlModifier | Qt::AltModifier) && functionKey(k); },
     "the console switch"},
    {[](Qt::KeyboardModifiers m, int k) {
         // Exactly one of the two modifiers: Alt+F4 is held here, while Ctrl+Alt+F2 is left to the
         // console family above.
         return (m == Qt::AltModifier || m == Qt::ControlModifier) && functionKey(k);
     },
     "window menus and workspaces (Alt+F4, Ctrl+F1)"},
};

// Who binds the chord already; empty when nobody in the table does.
std::string boundBy(QKeyCombination chord) {
    // Single chords come first, so the more exact name wins: Shift+Insert is reported as the
    // terminals' paste, although the typing family would hold it too. A table entry that does not
    // parse gives an empty optional, which equals no chord and would be passed over silently.
    for (const KnownBinding& known : knownBindings)
        if (HotkeyChord::parse(known.chord) == chord) return known.boundBy;
    for (const KnownFamily& family : knownFamilies)
        if (family.holds(chord.keyboardModifiers(), chord.key())) return family.boundBy;
    return {};
}

// Looks at the direct subfolders of Modules, so a new module is covered without a change here. If
// Modules itself cannot be opened, the iterator throws and the test fails instead of checking
// nothing. The order of the folders is unspecified, so callers must not rely on it.
std::vector<ModuleManifest> everyManifest() {
    std::vector<ModuleManifest> manifests;
    for (const auto& folder : fs::directory_iterator(fs::path(ZENT_SOURCE_DIR) / "Modules")) {
        std::ifstream in(folder.path() / "manifest.json");
        // A folder without a readable manifest is passed over, not reported.
        if (!in) continue;
        manifests.push_back(ModuleManifest::fromJSON(std::string(std::istreambuf_iterator<char>(in), {})));
    }
    return manifests;
}

TEST(HotkeyDefaults, TheTableKnowsTheChordsItNames) {
    // Each line of the table reads as a chord, and the keys the old defaults took are in it.
    for (const KnownBinding& known : knownBindings) EXPECT_TRUE(HotkeyChord::parse(known.chord)) << known.chord;
    // These cover both halves of the lookup: Meta+V is a single entry, while Ctrl+C, the
    // Ctrl+Shift letters, Alt+F4 and Ctrl+Alt+F2 are found only through four different families.
    for (const char* taken :
         {"ctrl+shift+v", "ctrl+shift+a", "ctrl+shift+o", "meta+v", "ctrl+c", "alt+f4", "ctrl+alt+f2"})
        EXPECT_FALSE(boundBy(*HotkeyChord::parse(taken)).empty()) << taken;
    // Guards against families that are too wide. Meta+Shift+V escapes the Ctrl+Shift letters
    // because the modifiers must match exactly, and the Meta families hold only 1 to 9, arrows and
    // paging keys. Widening one of them to Meta with letters would fail here.
    for (const char* free : {"meta+shift+v", "meta+shift+a", "meta+shift+o", "meta+alt+v"})
        EXPECT_EQ(boundBy(*HotkeyChord::parse(free)), "") << free;
}

TEST(HotkeyDefaults, NoManifestDefaultTakesAKeyTheDesktopOrEverydayProgramsBind) {
    // The key packs modifiers and key code into one number, so two spellings of the same chord
    // still collide. The value names the owner for the failure message.
    std::map<int, std::string> ours;
    for (const ModuleManifest& manifest : everyManifest()) {
        for (const auto& hotkey : manifest.hotkeys) {
            // An empty default means the action brings no key, so there is nothing to compare.
            if (hotkey.defaultKey.empty()) continue;
            std::string who = manifest.id + "/" + hotkey.action + " (" + hotkey.defaultKey + ")";
            std::optional<QKeyCombination> chord = HotkeyChord::parse(hotkey.defaultKey);
            // An assertion that ends the test, because the chord is dereferenced below. The checks
            // after it only record their failure, so one run can report several bad defaults.
            ASSERT_TRUE(chord) << who;
            EXPECT_EQ(boundBy(*chord), "")
                << who << " is " << HotkeyChord::text(*chord).toStdString() << ", bound by " << boundBy(*chord);
            // A chord can be free and still have no X11 form, so this is checked separately.
            EXPECT_TRUE(HotkeyChord::x11(*chord)) << who << " cannot be grabbed";
            // On a duplicate, emplace keeps the first entry and returns an iterator to it, so the
            // message can name both owners.
            auto [clash, fresh] = ours.emplace(chord->toCombined(), who);
            EXPECT_TRUE(fresh) << who << " and " << clash->second << " share a key";
        }
    }
    // Without a lower bound the test would pass when no manifest was found or none had a default
    // key.
    EXPECT_GE(ours.size(), 3u) << "the manifests of the clipboard and screenshot modules bring keys";
}

// Changing a default in a manifest must not move a key the user picked. Of the two actions here
// one has a stored choice and the other has none, so both outcomes show side by side.
TEST(HotkeyDefaults, AKeyTheUserStoredStaysWhenTheDefaultChanges) {
    HotkeyBoard board(std::nullopt);
    // The order of the two calls matters: the checks below read bindings by position, clipboard
    // first.
    board.add("clipboard", "剪贴板", "toggleHistory", "剪贴板历史", "cmd+shift+v");
    board.add("screenshot", "截图", "take", "截图", "cmd+shift+a");
    // Stored choices are looked up by module and action joined with a slash. The screenshot action
    // is left out on purpose, to fall back on its default.
    board.bindAll(JSONValue::parse(R"({"clipboard/toggleHistory":"Ctrl+Shift+V"})"));
    // This chord is among those the table above calls taken; a stored choice is kept all the same.
    EXPECT_EQ(board.bindings()[0].keyText(), "Ctrl+Shift+V") << "the user's own choice";
    // The default was written with cmd and comes back as Meta, the name the board shows.
    EXPECT_EQ(board.bindings()[1].keyText(), "Meta+Shift+A") << "no choice: the new default";
    // Only the user's choice is given back, not the default in use. If defaults were included and
    // then stored, they would look like choices and later changes of a default would no longer
    // arrive.
    EXPECT_EQ(board.chosen(), JSONValue::parse(R"({"clipboard/toggleHistory":"Ctrl+Shift+V"})"));
}

}  // namespace
}  // namespace zent::shell
