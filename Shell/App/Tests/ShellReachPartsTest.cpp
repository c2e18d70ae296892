// The pieces that make every module action reachable, offscreen: hotkey texts and bindings,
// card buttons with their conditions, the tray menu, and the windows' remembered frames.
#include "CardActionBar.h"
#include "HotkeyBoard.h"
#include "HotkeyChord.h"
#include "HotkeyCommand.h"
#include "HotkeySettingsPage.h"
#include "PanelWindow.h"
#include "ShellSettings.h"
#include "ToastPlacement.h"
#include "TrayController.h"
#include "TrayMenu.h"
#include "WindowFrames.h"

#include "ZentBase/Base64.h"
#include "ZentKit/Tests/TestApp.h"
#include "ZentKit/Theme/ZentCloseButton.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Last: X11's macros (None, Bool) would clash with the headers above.
#include <X11/X.h>
#include <X11/keysym.h>
// Only the masks and keysyms are wanted; these names are Qt's event types below.
#undef FocusIn
#undef FocusOut
#undef KeyPress
#undef KeyRelease

#include <set>

#include <unistd.h>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;

// Manifest spellings and Qt's portable ones must land on the same chord: cmd and super both give
// Meta, option gives Alt. Each text is parsed, written out and parsed again, so a spelling that
// text() writes but parse() cannot read fails here.
TEST(HotkeyChord, ManifestAndStoredFormsReadAlike) {
    // The last pair has plus as the key itself: "ctrl++" is Ctrl and the plus key, so a parser
    // that merely splits at every plus sign would lose the key.
    const std::pair<const char*, const char*> cases[] = {
        {"cmd+shift+v", "Meta+Shift+V"},
        {"cmd+shift+a", "Meta+Shift+A"},
        {"Ctrl+Shift+V", "Ctrl+Shift+V"},
        {"alt+f2", "Alt+F2"},
        {"super+space", "Meta+Space"},
        {"ctrl+alt+return", "Ctrl+Alt+Return"},
        {"option+1", "Alt+1"},
        {"ctrl++", "Ctrl++"},
    };
    for (const auto& [text, shown] : cases) {
        auto chord = HotkeyChord::parse(text);
        // This stops the test on an empty result, because the next lines dereference the chord.
        ASSERT_TRUE(chord) << text;
        EXPECT_EQ(HotkeyChord::text(*chord).toStdString(), shown) << text;
        // What is stored reads back as the same chord.
        EXPECT_EQ(HotkeyChord::parse(HotkeyChord::text(*chord).toStdString()), chord) << text;
    }
    // Empty or blank text means "no key" and gives an empty optional. The texts in the loop below
    // do say something but name no usable chord (unknown modifier, missing key, modifiers alone,
    // unknown key name), and those throw.
    EXPECT_FALSE(HotkeyChord::parse(""));
    EXPECT_FALSE(HotkeyChord::parse("  "));
    for (const char* bad : {"hyper+v", "ctrl+", "ctrl+shift", "ctrl+nosuchkey"})
        EXPECT_THROW(HotkeyChord::parse(bad), std::invalid_argument) << bad;
}

TEST(HotkeyChord, X11GrabsSuperForCmdAndLowerCaseKeysyms) {
    auto x11 = HotkeyChord::x11(*HotkeyChord::parse("cmd+shift+v"));
    ASSERT_TRUE(x11);
    // The keysym stays the lower-case v although Shift is part of the chord. Shift travels in the
    // modifier mask alone.
    EXPECT_EQ(x11->keysym, static_cast<std::uint32_t>(XK_v));
    // The whole mask is compared, so a stray extra modifier bit fails as surely as a missing one.
    EXPECT_EQ(x11->modifiers, ShiftMask | Mod4Mask);
    EXPECT_EQ(HotkeyChord::x11(*HotkeyChord::parse("ctrl+shift+v"))->modifiers, ShiftMask | ControlMask);
    EXPECT_EQ(HotkeyChord::x11(*HotkeyChord::parse("alt+f5"))->keysym, static_cast<std::uint32_t>(XK_F5));
    EXPECT_EQ(HotkeyChord::x11(*HotkeyChord::parse("super+1"))->modifiers, Mod4Mask);
    EXPECT_EQ(HotkeyChord::x11(*HotkeyChord::parse("ctrl+left"))->keysym, static_cast<std::uint32_t>(XK_Left));
}

// Plays the window system's part for HotkeyBoard. The functions it hands out capture this object,
// so it has to outlive the board; the tests declare it first for that reason.
struct FakeGrabs {
    // Keyed by the id the board passes, which the tests read as the binding's index. A second grab
    // under one id replaces the first, so size() counts ids, not grab calls.
    std::map<int, QKeyCombination> held;
    std::set<QString> taken;  // chords another program holds
    // The first function grabs and returns nothing on success or the problem's text on refusal;
    // the second lets go, and does nothing for an id that is not held. Two ids may hold the same
    // chord here, so noticing a clash between two actions is left to the board.
    HotkeyBoard::Grabs grabs() {
        return {[this](int id, QKeyCombination chord) -> std::optional<QString> {
                    // Compared as text, so entries of `taken` must be spelled the way
                    // HotkeyChord::text writes them: "Meta+Shift+A" matches, "cmd+shift+a" would
                    // not. A refused chord returns before `held` is touched.
                    if (taken.count(HotkeyChord::text(chord))) return QStringLiteral("已被其他程序占用");
                    held[id] = chord;
                    return std::nullopt;
                },
                [this](int id) { held.erase(id); }};
    }
};

// Adds three actions, and their order fixes the indices used throughout the tests: 0 is the
// clipboard history, 1 the screenshot, 2 the note. Callers still have to call bindAll.
HotkeyBoard twoModules(std::optional<HotkeyBoard::Grabs> grabs) {
    HotkeyBoard board(std::move(grabs));
    board.add("clipboard", "剪贴板", "toggleHistory", "剪贴板历史", "cmd+shift+v");
    board.add("screenshot", "截图", "take", "截图", "cmd+shift+a");
    // An empty default means the action starts without a key, which is not a problem to report.
    board.add("note", "悬浮笔记", "toggle", "显示或隐藏悬浮笔记", "");
    return board;
}

TEST(HotkeyBoard, DefaultsAreGrabbedAndATakenKeyIsReportedWithItsModule) {
    FakeGrabs fake;
    fake.taken.insert("Meta+Shift+A");
    HotkeyBoard board = twoModules(fake.grabs());
    // An empty object holds no stored choices, so every action falls back to its default.
    board.bindAll(JSONValue(JSONObject()));
    const auto& b = board.bindings();
    EXPECT_FALSE(b[0].problem);
    EXPECT_EQ(b[0].keyText(), "Meta+Shift+V");
    ASSERT_TRUE(b[1].problem);
    EXPECT_EQ(*b[1].problem, "已被其他程序占用");
    EXPECT_EQ(b[1].keyText(), "Meta+Shift+A");  // the settings window shows the key that failed
    EXPECT_FALSE(b[2].chord);
    EXPECT_FALSE(b[2].problem);
    // Of three actions one is held: the screenshot's key was refused and the note has none.
    EXPECT_EQ(fake.held.size(), 1u);
}

TEST(HotkeyBoard, RebindingReleasesTheOldKeyAndIsStoredUntilRestored) {
    FakeGrabs fake;
    HotkeyBoard board = twoModules(fake.grabs());
    // Stored choices are keyed "module/action". An empty string is a choice too, namely no key,
    // and differs from a missing entry: screenshot/take is not listed and therefore keeps its
    // default.
    board.bindAll(JSONValue::parse(R"({"note/toggle":"Ctrl+Alt+N","clipboard/toggleHistory":""})"));
    EXPECT_FALSE(board.bindings()[0].chord) << "the user cleared it";
    EXPECT_EQ(board.bindings()[2].keyText(), "Ctrl+Alt+N");
    // The two are the screenshot's default and the note's stored key; the cleared clipboard action
    // holds nothing.
    EXPECT_EQ(fake.held.size(), 2u);

    // Index 1 already holds its default. The fake keeps one chord per id, so the check below sees
    // which chord came last.
    board.rebind(1, "Ctrl+Alt+S");
    EXPECT_EQ(HotkeyChord::text(fake.held.at(1)), "Ctrl+Alt+S");
    EXPECT_EQ(board.chosen(), JSONValue::parse(R"({"note/toggle":"Ctrl+Alt+N","clipboard/toggleHistory":"",
                                                   "screenshot/take":"Ctrl+Alt+S"})"));
    // The same key for a second action is refused, naming the holder.
    const HotkeyBinding& clash = board.rebind(0, "ctrl+alt+n");
    // Checked before the next rebind, which targets index 0 as well and may change the binding
    // this reference points to.
    ASSERT_TRUE(clash.problem);
    // The fake's own refusal text names no module, so finding the note's name here shows that the
    // board itself detected the clash.
    EXPECT_TRUE(clash.problem->contains("悬浮笔记")) << clash.problem->toStdString();
    EXPECT_FALSE(fake.held.count(0));
    const HotkeyBinding& garbled = board.rebind(0, "ctrl+nosuchkey");
    ASSERT_TRUE(garbled.problem);
    EXPECT_TRUE(garbled.problem->contains("无法识别"));

    // Restoring removes the stored choice instead of storing the default's text. The action then
    // follows its default again, and chosen() has no entry for it.
    board.restoreDefault(1);
    EXPECT_EQ(HotkeyChord::text(fake.held.at(1)), "Meta+Shift+A");
    EXPECT_FALSE(board.chosen().get("screenshot/take"));
}

// With no grab functions at all, each action that has a key must carry a problem, so that the user
// is not left with a key that silently does nothing.
TEST(HotkeyBoard, WithoutAGrabberEveryKeySaysItCannotWork) {
    HotkeyBoard board = twoModules(std::nullopt);
    board.bindAll(JSONValue(JSONObject()));
    EXPECT_FALSE(board.canGrab());
    EXPECT_TRUE(board.bindings()[0].problem);
    EXPECT_TRUE(board.bindings()[1].problem);
    EXPECT_FALSE(board.bindings()[2].problem) << "no key, nothing to fail";
}

TEST(HotkeySettingsPage, ATakenKeyIsShownWithModuleAndKeyAndARebindingIsStored) {
    zent::test::app();
    FakeGrabs fake;
    fake.taken.insert("Meta+Shift+A");
    HotkeyBoard board = twoModules(fake.grabs());
    board.bindAll(JSONValue(JSONObject()));
    // Counts calls of the page's callback, the point at which a caller would save the choices.
    int stored = 0;
    HotkeySettingsPage page(
        board, QString(), [&] { ++stored; }, "zent-shell");
    QStringList texts;
    for (QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("截图"));
    // The page numbers its rows like the board's bindings. A failed row shows the key together
    // with the reason, a working one a plain "usable" text, and one without a key "not set".
    EXPECT_EQ(page.status(1)->text(), "Meta+Shift+A:已被其他程序占用");
    EXPECT_EQ(page.status(0)->text(), "可用");
    EXPECT_EQ(page.status(2)->text(), "未设置");

    page.choose(1, "Ctrl+Alt+S");
    EXPECT_EQ(page.status(1)->text(), "可用");
    // PortableText gives the same spelling whatever the language or platform, so it can be
    // compared with a literal.
    EXPECT_EQ(page.editor(1)->keySequence().toString(QKeySequence::PortableText), "Ctrl+Alt+S");
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(*board.chosen().get("screenshot/take"), JSONValue("Ctrl+Alt+S"));
    // Choosing an empty text clears the key: the row turns to "not set" and the grab is released.
    page.choose(0, "");
    EXPECT_EQ(page.status(0)->text(), "未设置");
    EXPECT_FALSE(fake.held.count(0)) << "a cleared key is let go";
}

TEST(HotkeyBoard, SuspendedGrabsAreLetGoAndComeBackWithWhatChangedMeanwhile) {
    FakeGrabs fake;
    HotkeyBoard board = twoModules(fake.grabs());
    board.bindAll(JSONValue(JSONObject()));
    // Two defaults must be held first, or the empty map after suspending would prove nothing.
    ASSERT_EQ(fake.held.size(), 2u);

    board.suspendGrabs();
    EXPECT_TRUE(fake.held.empty());
    // A key chosen meanwhile is checked (free or not) but not held until editing ends.
    EXPECT_FALSE(board.rebind(2, "Ctrl+Alt+N").problem);
    // The fake records every successful grab, so if the board checks a key by grabbing it, it has
    // to let go again at once for this to stay empty.
    EXPECT_TRUE(fake.held.empty());
    // Taken before the rebind, so the refusal has to show up while the grabs are still suspended,
    // not first on resuming.
    fake.taken.insert("Ctrl+Alt+S");
    EXPECT_EQ(board.rebind(1, "Ctrl+Alt+S").problem, QString("已被其他程序占用"));

    fake.taken.insert("Meta+Shift+V");  // another program took it while ours was let go
    board.resumeGrabs();
    EXPECT_EQ(board.bindings()[0].problem, QString("已被其他程序占用"));
    // Resuming tries all keys anew: the clipboard's was taken meanwhile, the screenshot's new one
    // was taken already, and so the note's alone is held.
    ASSERT_EQ(fake.held.size(), 1u);
    EXPECT_EQ(HotkeyChord::text(fake.held.at(2)), "Ctrl+Alt+N");
}

// What the key field gets from Qt: presses and releases, and the focus coming and going.
void press(QWidget* field, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and the field has handled both when this returns.
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(field, &down);
    // The release matters as much as the press: the field's recording is timed to end after the
    // keys are let go.
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(field, &up);
}

void focus(QWidget* field, QEvent::Type type) {
    // Hands the field a focus event without moving the application's real focus, so `type` has to
    // be FocusIn or FocusOut and the caller keeps the two in order.
    QFocusEvent event(type, Qt::TabFocusReason);
    QApplication::sendEvent(field, &event);
}

TEST(HotkeySettingsPage, EditingLetsTheKeysGoAndNeitherABareModifierNorLeavingTheFieldStoresAnything) {
    zent::test::app();
    FakeGrabs fake;
    HotkeyBoard board = twoModules(fake.grabs());
    board.bindAll(JSONValue(JSONObject()));
    int stored = 0;
    HotkeySettingsPage page(
        board, QString(), [&] { ++stored; }, "zent-shell");
    QKeySequenceEdit* field = page.editor(0);
    // Counts the ends of recordings, so the test can wait for the event itself instead of sleeping
    // for a guessed time.
    int finished = 0;
    QObject::connect(field, &QKeySequenceEdit::editingFinished, [&] { ++finished; });

    focus(field, QEvent::FocusIn);
    EXPECT_TRUE(fake.held.empty()) << "the shell's keys are let go while the user types one";
    // Ctrl pressed and let go alone: Qt ends the recording a second later with no key in it.
    press(field, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(zent::test::waitUntil([&] { return finished == 1; }, 5000));
    EXPECT_EQ(board.bindings()[0].keyText(), "Meta+Shift+V");
    EXPECT_EQ(field->keySequence().toString(QKeySequence::PortableText), "Meta+Shift+V")
        << "the field shows the key again";
    focus(field, QEvent::FocusOut);
    // Nothing was stored by either end of the edit: the recording that ran out without a key, or
    // the focus leaving.
    EXPECT_EQ(stored, 0);
    EXPECT_FALSE(board.chosen().get("clipboard/toggleHistory")) << "the default is not pinned by passing through";
    // Two again, the clipboard's and the screenshot's defaults, so leaving the field has to resume
    // the suspended grabs even when nothing changed.
    EXPECT_EQ(fake.held.size(), 2u) << "grabbed again once the field is left";

    // A real key is taken, and the old one let go.
    focus(field, QEvent::FocusIn);
    press(field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // There is no wait here: leaving the field must commit the recorded key at once, because the
    // next lines check the result directly.
    focus(field, QEvent::FocusOut);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(*board.chosen().get("clipboard/toggleHistory"), JSONValue("Ctrl+Alt+K"));
    EXPECT_EQ(HotkeyChord::text(fake.held.at(0)), "Ctrl+Alt+K");
}

TEST(HotkeySettingsPage, TextsAreChineseAndEachActionShowsItsCommand) {
    zent::test::app();
    FakeGrabs fake;
    HotkeyBoard board = twoModules(fake.grabs());
    board.bindAll(JSONValue(JSONObject()));
    // The callback is empty, so the page has to cope without one when a key is chosen below. The
    // program path contains a blank to make the shown command need quotes.
    HotkeySettingsPage page(board, QString(), {}, "/opt/my tools/zent-shell");
    // Qt puts its own placeholder back whenever the key changes: look after a change.
    page.choose(2, "");
    for (std::size_t i : {0u, 2u})
        EXPECT_EQ(page.editor(i)->findChild<QLineEdit*>()->placeholderText(), "按下快捷键") << i;
    EXPECT_EQ(page.command(0)->text(), "'/opt/my tools/zent-shell' --action clipboard/toggleHistory");
    EXPECT_EQ(page.command(2)->text(), "'/opt/my tools/zent-shell' --action note/toggle");
    // As plain text, a path with characters such as < or & is shown literally and not taken for
    // markup.
    EXPECT_EQ(page.command(0)->textFormat(), Qt::PlainText);
}

TEST(HotkeyCommand, ActionNamesAndCommandLines) {
    EXPECT_EQ(HotkeyCommand::parseAction("clipboard/toggleHistory"),
              (std::pair<std::string, std::string>{"clipboard", "toggleHistory"}));
    // Each text breaks one rule: both parts must be there, neither may contain a blank or a line
    // break, and there is exactly one slash.
    for (const char* bad :
         {"", "clipboard", "/toggle", "clipboard/", "clip board/x", "clipboard/tog\ngle", "note/toggle/x"})
        EXPECT_THROW(HotkeyCommand::parseAction(bad), std::invalid_argument) << bad;
    // Paths of plain characters stay bare; a blank, an apostrophe or non-ASCII letters put the
    // path in single quotes. A shell has no escape inside single quotes, so an apostrophe closes
    // them, is escaped and opens them again: it's becomes 'it'\''s'.
    const std::pair<const char*, const char*> lines[] = {
        {"zent-shell", "zent-shell --action m/a"},
        {"/usr/local/bin/zent-shell", "/usr/local/bin/zent-shell --action m/a"},
        {"/home/li lei/bin/zent-shell", "'/home/li lei/bin/zent-shell' --action m/a"},
        {"/tmp/it's/zent-shell", "'/tmp/it'\\''s/zent-shell' --action m/a"},
        {"/home/李雷/zent-shell", "'/home/李雷/zent-shell' --action m/a"},
    };
    for (const auto& [program, line] : lines) EXPECT_EQ(HotkeyCommand::line(program, "m", "a").toStdString(), line);
}

TEST(CardActionBar, ShowWhenFollowsTheModuleSetting) {
    zent::test::app();
    std::vector<std::string> pressed;
    CardActionBar bar({{"fortune", "sparkles", "抽签", std::string("fortuneEnabled"), {}}, {"refresh", "arrow.clockwise", "刷新", std::nullopt, {}}},
                      [&](const std::string& id) { pressed.push_back(id); });
    // Only the JSON value true shows the button. A missing setting, false, the text "yes" and the
    // number 1 all hide it.
    const std::pair<const char*, bool> cases[] = {
        {R"({})", false}, {R"({"fortuneEnabled":true})", true}, {R"({"fortuneEnabled":false})", false},
        {R"({"fortuneEnabled":"yes"})", false}, {R"({"fortuneEnabled":1})", false},
    };
    for (const auto& [settings, shown] : cases) {
        bar.applySettings(JSONValue::parse(settings));
        // isVisibleTo asks whether the button would show if the bar did. The bar itself is never
        // shown here, so isVisible would be false for both buttons.
        EXPECT_EQ(bar.button("fortune")->isVisibleTo(&bar), shown) << settings;
        EXPECT_TRUE(bar.button("refresh")->isVisibleTo(&bar)) << settings;
    }
    EXPECT_EQ(bar.button("fortune")->text(), "抽签");
    bar.button("refresh")->click();
    EXPECT_EQ(pressed, std::vector<std::string>{"refresh"});
}

TEST(TrayMenu, ListsHotkeyActionsCardButtonsAndWindowsAndRunsThem) {
    zent::test::app();
    std::vector<std::string> ran;
    TrayMenu menu({[] {
                       return std::vector<TrayMenuModule>{
                           {"clipboard", "剪贴板", {{"toggleHistory", "剪贴板历史", "Ctrl+Shift+V"}}, {{"history", "剪贴板历史", ""}}, {}},
                           {"calendar", "日历", {}, {}, {{"fortune", "抽签", ""}}},
                           {"battery", "电池", {}, {}, {}}};
                   },
                   [&] { ran.push_back("panel"); },
                   [&](const std::string& m, const std::string& a) { ran.push_back("hotkey " + m + "/" + a); },
                   [&](const std::string& m, const std::string& w) { ran.push_back("window " + m + "/" + w); },
                   [&](const std::string& m, const std::string& a) { ran.push_back("card " + m + "/" + a); },
                   [&] { ran.push_back("settings"); }, [&] { ran.push_back("quit"); }});
    QStringList texts;
    for (QAction* action : menu.actions()) {
        // A separator with a text is a module's heading: its text is collected but it is not
        // triggered. Bare separators are skipped.
        if (action->isSeparator() && action->text().isEmpty()) continue;
        texts << action->text();
        if (!action->isSeparator()) action->trigger();
    }
    // The battery module offers nothing and gets no heading. A hotkey follows a tab, which Qt
    // menus set apart as the shortcut column, and a window's entry is worded as opening it, so it
    // differs from the action of the same name.
    EXPECT_EQ(texts, (QStringList{"打开面板", "剪贴板", "剪贴板历史\tCtrl+Shift+V", "打开「剪贴板历史」", "日历", "抽签", "设置", "退出"}));
    // The entries were triggered in menu order, so this also checks that each one reaches its own
    // callback with the right module and action.
    EXPECT_EQ(ran, (std::vector<std::string>{"panel", "hotkey clipboard/toggleHistory", "window clipboard/history", "card calendar/fortune",
                                             "settings", "quit"}));
}

// Light and dark pixels of a picture: a shape that reads on both bars has plenty of each.
std::pair<int, int> lightAndDark(const QImage& picture) {
    // Lightness runs from 0 to 255: white counts as light, black as dark, and anything from 60 to
    // 200 as neither.
    int light = 0, dark = 0;
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor colour = QColor::fromRgba(image.pixel(x, y));
            // Mostly transparent pixels are left out. A fully transparent one usually has black as
            // its colour and would otherwise count as dark.
            if (colour.alpha() < 200) continue;
            if (colour.lightness() > 200) ++light;
            if (colour.lightness() < 60) ++dark;
        }
    return {light, dark};
}

QImage pictureOf(const QSystemTrayIcon* icon) {
    // Asked for at 64 × 64, a picture has up to 4096 pixels at normal scale, so the 40 light and
    // 40 dark ones the tests require are about one in a hundred.
    return icon->icon().pixmap(QSize(64, 64)).toImage();
}

TEST(TrayController, TheShellsIconOpensAndClosesThePanelOnALeftClickAndOpensNothingOnARightClick) {
    zent::test::app();
    std::vector<std::string> ran;
    TrayController tray({[&] { ran.push_back("toggle"); }, [&] { ran.push_back("open"); },
                         [&](const std::string& m) { ran.push_back("module " + m); }, [](const std::string& m) {
                             return m == "sysmon" ? QStringLiteral("系统监控") : QString::fromStdString(m);
                         }});
    const std::pair<QSystemTrayIcon::ActivationReason, std::vector<std::string>> cases[] = {
        {QSystemTrayIcon::Trigger, {"toggle"}},
        {QSystemTrayIcon::Context, {}},
        {QSystemTrayIcon::MiddleClick, {}},
        // The first click of a double click toggled already: the pair leaves the panel open.
        {QSystemTrayIcon::DoubleClick, {"open"}},
    };
    for (const auto& [reason, expected] : cases) {
        ran.clear();
        // The signal is emitted by hand, so the click handling runs without a system tray.
        emit tray.mainIcon()->activated(reason);
        EXPECT_EQ(ran, expected) << reason;
    }
    auto [light, dark] = lightAndDark(pictureOf(tray.mainIcon()));
    EXPECT_GT(light, 40) << "the shell's icon must show on a dark bar";
    EXPECT_GT(dark, 40) << "the shell's icon must show on a light bar";
}

TEST(TrayController, AModulesIconIsNamedLikeTheModuleOpensItAndReadsOnAnyBar) {
    zent::test::app();
    std::vector<std::string> ran;
    TrayController tray({[&] { ran.push_back("toggle"); }, [&] { ran.push_back("open"); },
                         [&](const std::string& m) { ran.push_back("module " + m); }, [](const std::string& m) {
                             return m == "sysmon" ? QStringLiteral("系统监控") : QStringLiteral("日历");
                         }});
    tray.push("sysmon", JSONValue::parse(R"({"mode":"cpu","text":"CPU 12%"})"));
    QSystemTrayIcon* text = tray.moduleIcon("sysmon");
    ASSERT_TRUE(text);
    // The tooltip joins the module's name and its text. The picture pushed further down comes
    // without a text and gets the name alone.
    EXPECT_EQ(text->toolTip(), "系统监控:CPU 12%");
    auto [light, dark] = lightAndDark(pictureOf(text));
    EXPECT_GT(light, 40);
    EXPECT_GT(dark, 40);

    // A template picture: a black shape on nothing, which a dark bar would swallow.
    QImage shape(16, 16, QImage::Format_RGBA8888);
    shape.fill(Qt::transparent);
    // Rows and columns 4 to 11 are filled: an 8 × 8 square, 64 opaque black pixels, centred in the
    // 16 × 16 picture.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) shape.setPixelColor(x, y, Qt::black);
    // Four bytes per pixel make rows of 64 bytes, which need no padding, so the pixels lie in one
    // block of 16 × 16 × 4 = 1024 bytes. The string copies them.
    std::string rgba(reinterpret_cast<const char*>(shape.constBits()), 16 * 16 * 4);
    tray.push("calendar", JSONValue::object({{"mode", "calendar"},
                                             {"icon", JSONValue::object({{"rgba", base64Encode(rgba)}, {"w", 16}, {"h", 16},
                                                                         {"template", true}})}}));
    QSystemTrayIcon* picture = tray.moduleIcon("calendar");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->toolTip(), "日历");
    // The pushed picture has no light pixel at all, so any counted here were added by the
    // controller.
    EXPECT_GT(lightAndDark(pictureOf(picture)).first, 40) << "the template shape shows on a dark bar";

    emit text->activated(QSystemTrayIcon::Trigger);
    emit picture->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(ran, std::vector<std::string>{"module sysmon"});
}

TEST(PanelWindow, CardsSplitIntoColumnsWhoseTallestIsAsShortAsItCanBe) {
    // `sizes` is the expected number of cards in each column, from the first on; the cards keep
    // their order and are merely cut into runs.
    struct Case {
        std::vector<int> heights;
        int columns;
        std::vector<int> sizes;
    };
    // Take 400, 100, 100, 100, 100 in two columns: cutting after the first card gives 400 and 400,
    // cutting after the second 500 and 300, so the answer is 1 and 4. A single card makes one
    // column even when two are allowed, and no cards make one empty column.
    const Case cases[] = {
        {{100, 100, 100, 100}, 2, {2, 2}},
        {{400, 100, 100, 100, 100}, 2, {1, 4}},
        {{100, 100, 100, 400}, 2, {3, 1}},
        {{100, 200, 300}, 1, {3}},
        {{300}, 2, {1}},
        {{}, 2, {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(PanelWindow::splitIntoColumns(c.heights, c.columns, 10), c.sizes) << c.heights.size();
}

TEST(PanelWindow, NeverTallerThanTheScreenAndTabBringsEachControlIntoView) {
    zent::test::app();
    PanelWindow panel;
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < 8; ++i) {
        auto* card = new QWidget;
        // Eight cards of at least 260 add up to 2080; even shared evenly by two columns they would
        // need 1040.
        card->setMinimumHeight(260);
        auto* column = new QVBoxLayout(card);
        // The stretch pushes the button to the card's lower edge, so a card that is partly in view
        // does not yet show its button.
        column->addStretch(1);
        buttons.push_back(new QPushButton(QStringLiteral("按钮 %1").arg(i)));
        column->addWidget(buttons.back());
        panel.addCard("m" + std::to_string(i), QStringLiteral("模块 %1").arg(i), "gearshape", card);
    }
    panel.addFooter(new QPushButton(QStringLiteral("设置")));
    panel.show();
    // Keyboard focus counts within the active window, and no window manager activates the panel
    // here.
    QApplication::setActiveWindow(&panel);
    QRect free = panel.screen()->availableGeometry();
    EXPECT_LE(panel.height(), free.height());
    QScrollBar* scroll = panel.cardArea()->verticalScrollBar();
    // Without something to scroll, the checks below would pass whatever the panel did.
    ASSERT_GT(scroll->maximum(), 0) << "eight tall cards cannot all fit";
    // Forward through every card's button: each one, once focused, lies inside the viewport.
    buttons.front()->setFocus();
    QWidget* viewport = panel.cardArea()->viewport();
    for (QPushButton* button : buttons) {
        // Tab is pressed until this button has the focus. Other controls may come in between, but
        // 20 presses without reaching it end the test instead of looping forever. The first button
        // has the focus already and needs none.
        for (int presses = 0; QApplication::focusWidget() != button; ++presses) {
            ASSERT_TRUE(QApplication::focusWidget());
            ASSERT_LT(presses, 20) << "Tab never reached " << button->text().toStdString();
            // Sent to whichever widget has the focus at that moment, since each press moves it on.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
        }
        // The button's rectangle in the viewport's coordinates; contains() requires all of it to
        // be inside, so a button cut off at the edge fails.
        QRect shown(button->mapTo(viewport, QPoint(0, 0)), button->size());
        EXPECT_TRUE(viewport->rect().contains(shown)) << button->text().toStdString();
    }
    EXPECT_GT(scroll->value(), 0) << "the last cards lay below the edge";

    // The user's own height stays while a card only changes a text; a card that grows refits.
    panel.resize(panel.width(), 300);
    buttons.front()->setText(QStringLiteral("一个更长的按钮文字"));
    // The condition is never true, so this runs the event loop for the full 100 ms and gives a
    // wrong refit the time to happen.
    zent::test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(panel.height(), 300);
    // Raises the card's minimum from 260 to 420, which has to overrule the height of 300 set by
    // hand; the screen's free height still limits the result.
    buttons.front()->parentWidget()->setMinimumHeight(420);
    EXPECT_TRUE(zent::test::waitUntil([&] { return panel.height() > 300; }, 2000));
    EXPECT_LE(panel.height(), free.height());
}

TEST(ToastPlacement, InTheCornerNearestTheTrayOrThePanelElseTopRight) {
    // The area spans x 0 to 1366 and y 28 to 768. With a margin of 12, the right-hand x is 1366 -
    // 200 - 12 = 1154, the top y 28 + 12 = 40 and the bottom y 768 - 40 - 12 = 716.
    const QRect free(0, 28, 1366, 740);  // below a top bar
    const QSize toast(200, 40);
    // The rectangle's position picks the corner. The open panel has its centre at about (200,
    // 328), left of and above the area's middle, hence top left. The first tray icon lies above
    // the free area, yet the toast stays inside it. An empty rectangle counts like none.
    const std::pair<std::optional<QRect>, QPoint> cases[] = {
        {std::nullopt, {1154, 40}},
        {QRect(1300, 4, 22, 22), {1154, 40}},      // a tray at the top right
        {QRect(1300, 744, 22, 22), {1154, 716}},   // at the bottom right
        {QRect(20, 744, 22, 22), {12, 716}},       // at the bottom left
        {QRect(0, 28, 400, 600), {12, 40}},        // the panel open on the left
        {QRect(), {1154, 40}},                     // a tray that does not say where its icon is
    };
    for (const auto& [near, expected] : cases) EXPECT_EQ(toastPosition(toast, free, near), expected) << (near ? near->x() : -1);
}

// Gives each test a folder path of its own for the shell's settings file, and the application
// object that widgets need.
class ShellFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        zent::test::app();
        // The process id keeps test programs running side by side apart. Removing the folder first
        // clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("zent-frames-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ShellFilesTest, FrameComesBackAndAClosedWindowReportsHidden) {
    ShellSettings settings(dir / "shell.json");
    settings.set("appearance", JSONValue("dark"));
    std::vector<std::string> closed;
    {
        // The inner scope ends the first window and its WindowFrames before the stored frame is
        // looked at, as the end of a session would.
        WindowFrames frames(settings, [&](const std::string& m, const std::string& n) { closed.push_back(m + "/" + n); });
        QWidget window;
        window.setObjectName("mod-sysmon-ports");
        window.resize(620, 420);
        // The fourth argument says whether the frame is remembered, the fifth whether the user can
        // resize the window. The name set above is the key the frame is stored under, so it has to
        // be set before this call.
        frames.watch(&window, "sysmon", "ports", true, true);
        window.show();
        window.move(40, 50);
        window.resize(500, 300);
        window.close();  // as the window manager's close button does
        // Checked right after close(), so the callback has to run during the close and not from a
        // later event.
        EXPECT_EQ(closed, std::vector<std::string>{"sysmon/ports"});
        EXPECT_FALSE(window.isVisible());
    }
    JSONValue stored = settings.get("windowFrames");
    EXPECT_EQ(*stored.get({"mod-sysmon-ports", "w"}), JSONValue(500));
    EXPECT_EQ(settings.get("appearance"), JSONValue("dark")) << "other settings stay";

    // A second WindowFrames over the same settings plays the next session. Its close callback is
    // empty, as this part closes nothing.
    WindowFrames again(settings, {});
    QWidget reopened, fixed;
    reopened.setObjectName("mod-sysmon-ports");
    reopened.resize(620, 420);
    again.watch(&reopened, "sysmon", "ports", true, true);
    // The window has not been shown: watch() itself applies the stored frame, replacing the 620 ×
    // 420 set just before.
    EXPECT_EQ(reopened.size(), QSize(500, 300));
    EXPECT_EQ(reopened.pos(), QPoint(40, 50));
    // A window the user cannot resize keeps its size; one that does not remember stays put.
    fixed.setObjectName("mod-sysmon-ports");
    fixed.resize(620, 420);
    // The stored frame of 500 × 300 exists under this name as well, so keeping 620 × 420 shows
    // that the resizable flag was respected.
    again.watch(&fixed, "sysmon", "ports", true, false);
    EXPECT_EQ(fixed.size(), QSize(620, 420));
    QWidget forgetful;
    forgetful.setObjectName("mod-sysmon-ports");
    forgetful.resize(620, 420);
    again.watch(&forgetful, "sysmon", "ports", false, true);
    EXPECT_EQ(forgetful.size(), QSize(620, 420));
}

TEST_F(ShellFilesTest, AModuleWindowClosesThroughItsTitleBarAloneNotAlsoThroughItsOwnButton) {
    ShellSettings settings(dir / "shell.json");
    WindowFrames frames(settings, {});
    QWidget window;
    window.setObjectName("mod-clipboard-history");
    // Both buttons exist before watch() is called, so that it can find the close button among the
    // window's children.
    auto* close = new ZentCloseButton(QStringLiteral("关闭"), [] {}, &window);
    auto* other = new QPushButton(QStringLiteral("清空"), &window);
    frames.watch(&window, "clipboard", "history", false, true);
    window.show();
    // Showing a window shows its children too unless they were hidden explicitly, so the close
    // button being invisible after show() means watch() hid it. The ordinary button beside it must
    // be left alone.
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint) << "the title bar stays";
}

}  // namespace
}  // namespace zent::shell

