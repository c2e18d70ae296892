// The shell's portal clients against a stand-in desktop portal on the test's private bus: the
// request and response pattern with its failures, hotkeys bound through GlobalShortcuts and
// shown on the hotkeys page, captures through Screenshot cut per screen.
#include "HotkeyBoard.h"
#include "HotkeySettingsPage.h"
#include "Portal/GlobalShortcutsPortal.h"
#include "Portal/PortalHotkeys.h"
#include "Portal/PortalRequest.h"
#include "Portal/PortalShortcutList.h"
#include "Portal/RemoteDesktopKeyboard.h"
#include "PrivateBus.h"
#include "ShellCaptureService.h"
#include "StandInPortal.h"
#include "WaitUntil.h"

#include "ZentTesting/TempFolder.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace zent::shell {
namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString remoteInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

// The answers come through the event loop: it turns while the test waits.
template <class F>
bool settles(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // Pending Qt events are handled before the condition is looked at, so D-Bus answers and timers
    // run on the test's own thread. With a condition that stays false this is a plain wait during
    // which the loop still turns; the tests use that to show that nothing more happens.
    return waitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }, timeout);
}

// One private bus for the program: the shell's services take the session bus, so it is this one.
class PortalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static like the application itself, which stays until the program exits.
        static int argc = 1;
        static char name[] = "PortalTests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
        bus_ = new PrivateBus;
        // Qt opens the session bus once per process and keeps that connection, so the address has
        // to be in place before a service under test first asks for it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus_->address()));
    }
    static void TearDownTestSuite() {
        // Deleting the bus stops its daemon and removes its folder. The static application
        // outlives it.
        delete bus_;
        bus_ = nullptr;
    }
    // Qt returns the existing connection when a name is used again. Each portal and each client
    // therefore needs a name of its own to be a separate peer on the bus, which is why the loops
    // put their round number into the name.
    static QDBusConnection connect(const QString& name) {
        return QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), name);
    }
    static inline PrivateBus* bus_ = nullptr;
};

TEST_F(PortalTest, ARequestAnswersOnceWithItsResultsOrWhyNot) {
    struct Case {
        const char* name;
        StandInPortal::Answer answer;
        std::map<QString, unsigned> versions;
        std::optional<QString> error;  // contained in the error; none: granted
    };
    const std::map<QString, unsigned> screenshot{{screenshotInterface, 2}};
    const std::vector<Case> cases{
        {"granted", StandInPortal::Answer::grant, screenshot, std::nullopt},
        {"cancelled by the user", StandInPortal::Answer::cancel, screenshot, QStringLiteral("cancelled by the user")},
        {"refused", StandInPortal::Answer::refuse, screenshot, QStringLiteral("refused by the portal")},
        {"never answered", StandInPortal::Answer::never, screenshot, QStringLiteral("did not answer in time")},
        {"no such interface", StandInPortal::Answer::grant, {}, QStringLiteral("Screenshot: ")},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInPortal portal(connect(QStringLiteral("portal-%1").arg(++round)), c.versions);
        portal.answers[QStringLiteral("Screenshot")] = c.answer;
        portal.screenshotFile = QStringLiteral("/tmp/picture.png");
        int answered = 0;
        PortalAnswer got;
        // The last argument gives the request 500 ms to be answered. Only the case that is never
        // answered should run into it.
        PortalRequest::call(connect(QStringLiteral("shell-%1").arg(round)), screenshotInterface, QStringLiteral("Screenshot"),
                            {QString()}, {{QStringLiteral("interactive"), false}}, [&](const PortalAnswer& answer) {
                                ++answered;
                                got = answer;
                            }, 500);
        ASSERT_TRUE(settles([&] { return answered > 0; }));
        // Nothing more arrives later: not the time-out after an answer, nor an answer after it.
        settles([] { return false; }, std::chrono::milliseconds(600));
        // The wait of 600 ms outlasts the time-out of 500 ms, so a timer still running after the
        // answer would have fired by now and made this 2.
        EXPECT_EQ(answered, 1);
        // An answer carries either results or an error. Errors are matched by a fragment, so the
        // wording around it may change without breaking the test.
        if (c.error) {
            EXPECT_FALSE(got.results.has_value());
            EXPECT_TRUE(got.error.contains(*c.error)) << got.error.toStdString();
        } else {
            ASSERT_TRUE(got.results.has_value()) << got.error.toStdString();
            EXPECT_EQ(got.results->value(QStringLiteral("uri")).toString(), QStringLiteral("file:///tmp/picture.png"));
        }
    }
}

TEST(GlobalShortcutsPortal, WritesChordsAsTheShortcutsPortalNamesThem) {
    // Modifiers come out in a fixed order, whatever order the chord names them in: META, ALT and
    // F5 give ALT+LOGO+F5. Letters are lower case even with SHIFT, and space and comma are spelled
    // out as names. A key without such a name gives nullopt rather than a partial trigger.
    const std::vector<std::pair<QKeyCombination, std::optional<QString>>> cases{
        {Qt::CTRL | Qt::SHIFT | Qt::Key_V, QStringLiteral("CTRL+SHIFT+v")},
        {Qt::META | Qt::ALT | Qt::Key_F5, QStringLiteral("ALT+LOGO+F5")},
        {Qt::CTRL | Qt::Key_Space, QStringLiteral("CTRL+space")},
        {Qt::CTRL | Qt::Key_Comma, QStringLiteral("CTRL+comma")},
        {Qt::META | Qt::Key_1, QStringLiteral("LOGO+1")},
        {Qt::CTRL | Qt::Key_MediaPlay, std::nullopt},
    };
    for (const auto& [chord, trigger] : cases) {
        SCOPED_TRACE(QKeySequence(chord).toString().toStdString());
        EXPECT_EQ(GlobalShortcutsPortal::trigger(chord), trigger);
    }
}

// The tests address these actions by index, in the order they are added: 0 clipboard, 1
// screenshot, 2 note. They cover a plain default, one with cmd, which reaches the portal as LOGO,
// and an action without a default key.
HotkeyBoard threeActions() {
    HotkeyBoard board(std::nullopt);
    board.add("clipboard", QStringLiteral("剪贴板"), "toggleHistory", QStringLiteral("历史"), "ctrl+shift+v");
    board.add("screenshot", QStringLiteral("截图"), "capture", QStringLiteral("截图"), "cmd+shift+a");
    board.add("note", QStringLiteral("便签"), "open", QStringLiteral("打开"), "");
    // The empty object holds no choice of the user's, so the defaults given above are what is
    // bound.
    board.bindAll(JSONValue(JSONObject()));
    return board;
}

std::map<QString, QString> preferredTriggers(const StandInPortal::Call& bind) {
    std::map<QString, QString> preferred;
    // Argument 0 of BindShortcuts is the session and argument 1 the list, which arrives still
    // marshalled and has to be cast. An entry without a preferred_trigger reads as an empty
    // string, just like one whose trigger is empty.
    for (const PortalShortcutEntry& entry : qdbus_cast<PortalShortcutList>(bind.arguments.value(1).value<QDBusArgument>()))
        preferred[entry.id] = entry.properties.value(QStringLiteral("preferred_trigger")).toString();
    return preferred;
}

TEST_F(PortalTest, HotkeysAreBoundByTheDesktopShownOnThePageAndRunWhenActivated) {
    StandInPortal portal(connect(QStringLiteral("portal-hotkeys")), {{shortcutsInterface, 1}});
    HotkeyBoard board = threeActions();
    std::vector<std::size_t> pressed;
    PortalHotkeys hotkeys(board, connect(QStringLiteral("shell-hotkeys")), [&](std::size_t index) { pressed.push_back(index); });
    board.useGrabs(hotkeys.grabs());
    // Creating the session and binding are both answered through the event loop. A desktopTrigger
    // on the board shows that the whole exchange is done, so the recorded calls can be checked
    // from here on.
    ASSERT_TRUE(settles([&] { return board.bindings()[0].desktopTrigger.has_value(); }));
    auto binds = portal.callsOf(QStringLiteral("BindShortcuts"));
    ASSERT_EQ(binds.size(), 1u) << "one bind for the whole set";
    // Ids are the module and the action joined by a slash. The note action has no key to wish for
    // but is bound all the same, so the desktop can still assign it one.
    const std::map<QString, QString> firstSet{{"clipboard/toggleHistory", "CTRL+SHIFT+v"},
                                              {"screenshot/capture", "SHIFT+LOGO+a"},
                                              {"note/open", ""}};
    EXPECT_EQ(preferredTriggers(binds[0]), firstSet);
    // The bind has to name the very session the portal handed out.
    EXPECT_EQ(binds[0].arguments.value(0).value<QDBusObjectPath>().path(), portal.lastSession());

    HotkeySettingsPage page(board, QString(), {}, QStringLiteral("zent-shell"));
    ASSERT_TRUE(settles([&] { return portal.callsOf(QStringLiteral("ListShortcuts")).size() == 1; }))
        << "the page asks the desktop what it binds now";
    EXPECT_EQ(page.status(0)->text(), QStringLiteral("桌面绑定:Desktop CTRL+SHIFT+v"));
    EXPECT_EQ(page.status(1)->text(), QStringLiteral("桌面绑定:Desktop SHIFT+LOGO+a"));
    EXPECT_EQ(page.status(2)->text(), QStringLiteral("桌面尚未分配按键"));

    // Only the shell's own session runs actions.
    portal.activate(QStringLiteral("clipboard/toggleHistory"), QStringLiteral("/org/freedesktop/portal/desktop/session/other/s"));
    portal.activate(QStringLiteral("screenshot/capture"));
    ASSERT_TRUE(settles([&] { return !pressed.empty(); }));
    // The activation for the foreign session was sent first, and D-Bus keeps the order of messages
    // from one sender. Had it been accepted, index 0 would be in the list before index 1.
    EXPECT_EQ(pressed, std::vector<std::size_t>{1});

    // A key the user sets goes to the desktop as its new wish; the page shows the answer.
    page.choose(0, QStringLiteral("Ctrl+Alt+K"));
    ASSERT_TRUE(settles([&] { return page.status(0)->text() == QStringLiteral("桌面绑定:Desktop CTRL+ALT+k"); }))
        << page.status(0)->text().toStdString();
    // The earlier list was taken before the user's choice, so it is fetched again; the last bind
    // carries the new wish.
    binds = portal.callsOf(QStringLiteral("BindShortcuts"));
    EXPECT_EQ(preferredTriggers(binds.back()).at("clipboard/toggleHistory"), QStringLiteral("CTRL+ALT+k"));
    EXPECT_EQ(portal.callsOf(QStringLiteral("CreateSession")).size(), 1u) << "one session for the shell's life";
}

TEST_F(PortalTest, ARefusedShortcutsSessionIsAskedForOnceAndBindsNothing) {
    StandInPortal portal(connect(QStringLiteral("portal-refusing")), {{shortcutsInterface, 1}});
    // Set before the hotkeys exist, so that their first request already meets the refusal.
    portal.answers[QStringLiteral("CreateSession")] = StandInPortal::Answer::refuse;
    HotkeyBoard board = threeActions();
    PortalHotkeys hotkeys(board, connect(QStringLiteral("shell-refused")), [](std::size_t) {});
    board.useGrabs(hotkeys.grabs());
    ASSERT_TRUE(settles([&] { return portal.callsOf(QStringLiteral("CreateSession")).size() == 1; }));
    // Changing a key is an occasion to bind again, and so to ask for a session again, which must
    // not happen after a refusal.
    board.rebind(0, "Ctrl+Alt+J");
    // That no second request comes can only be seen by waiting, so the loop is given 300 ms to
    // deliver one.
    settles([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(portal.callsOf(QStringLiteral("CreateSession")).size(), 1u);
    EXPECT_TRUE(portal.callsOf(QStringLiteral("BindShortcuts")).empty());
    EXPECT_FALSE(board.bindings()[0].desktopTrigger.has_value());
}

QImage halves(QSize size, QColor left, QColor right) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter paint(&picture);
    paint.fillRect(QRect(0, 0, size.width() / 2, size.height()), left);
    // The right part takes what the left one leaves, so an odd width is covered too: 5 pixels
    // split into 2 and 3. A new QImage is uninitialised, so a gap would hold arbitrary colours.
    paint.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), right);
    return picture;
}

TEST(ShellCapture, CutsTheWholeDesktopPerScreenAtThePicturesScale) {
    struct Case {
        const char* name;
        std::vector<QRect> screens;
        QSize picture;
        // The lower edge of the primary screen in Qt's coordinates, where y grows downwards. A
        // frame's y is this value minus the screen's own lower edge: with 800 here, a screen from
        // y 0 with height 600 gets 800 - 600 = 200.
        double primaryBottom;
        std::vector<QRectF> frames;  // y growing upwards
        std::vector<QSize> sizes;
        double scale;
    };
    // The scale is the picture's width over that of all screens together: 1600 / 800 = 2 in the
    // first case, 2000 / 2000 = 1 in the others. In the last case the desktop starts at x -1000,
    // so that screen is cut from the picture's x 0 and the primary one from x 1000.
    const std::vector<Case> cases{
        {"one screen, device pixels", {{0, 0, 800, 600}}, {1600, 1200}, 600, {{0, 0, 800, 600}}, {{1600, 1200}}, 2},
        {"side by side, different heights", {{0, 0, 1000, 800}, {1000, 0, 1000, 600}}, {2000, 800}, 800,
         {{0, 0, 1000, 800}, {1000, 200, 1000, 600}}, {{1000, 800}, {1000, 600}}, 1},
        {"a screen left of the origin", {{0, 0, 1000, 800}, {-1000, 0, 1000, 800}}, {2000, 800}, 800,
         {{0, 0, 1000, 800}, {-1000, 0, 1000, 800}}, {{1000, 800}, {1000, 800}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage desktop = halves(c.picture, Qt::red, Qt::blue);
        auto shots = ShellCaptureService::cutPerScreen(desktop, c.screens, c.primaryBottom);
        // Shots come back in the order of the screens, and the loop below indexes both lists, so a
        // different count has to stop the test here.
        ASSERT_EQ(shots.size(), c.screens.size());
        for (std::size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i]->frame(), c.frames[i]);
            EXPECT_EQ(shots[i]->image().size(), c.sizes[i]);
            EXPECT_DOUBLE_EQ(shots[i]->scale(), c.scale);
        }
        if (c.screens.size() == 2) {
            // Each screen has its own half of the desktop: the right one blue, the left one red.
            bool firstIsLeft = c.screens[0].x() < c.screens[1].x();
            // In the last case the first screen lies to the right (0 against -1000), so its shot
            // must be blue. Cutting without regard to the negative origin would make it red.
            EXPECT_EQ(shots[0]->image().pixelColor(10, 10), firstIsLeft ? QColor(Qt::red) : QColor(Qt::blue));
            EXPECT_EQ(shots[1]->image().pixelColor(10, 10), firstIsLeft ? QColor(Qt::blue) : QColor(Qt::red));
        }
    }
}

TEST_F(PortalTest, ACaptureGoesThroughTheScreenshotPortalWithoutAskingTheUserToChoose) {
    testing::TempFolder folder("zent-portal-shot");
    StandInPortal portal(connect(QStringLiteral("portal-shot")), {{screenshotInterface, 2}});
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QImage desktop = halves(screen->geometry().size(), Qt::green, Qt::magenta);
    portal.screenshotFile = QString::fromStdString(folder.str("desktop.png"));
    // The portal's answer holds only the file's address, so the picture must be on disk before a
    // capture is asked for.
    ASSERT_TRUE(desktop.save(portal.screenshotFile));

    // The service is given no connection: it uses the session bus, which the fixture has pointed
    // at the private one.
    ShellCaptureService capture([] { return true; });
    EXPECT_TRUE(capture.hasPermission());
    // The optional tells whether an answer has come at all, and the Outcome inside it whether the
    // capture succeeded.
    std::optional<Outcome<ZentCaptureService::Shots>> got;
    capture.captureDisplays([&](Outcome<ZentCaptureService::Shots> shots) { got.emplace(std::move(shots)); });
    ASSERT_TRUE(settles([&] { return got.has_value(); }));
    ASSERT_TRUE(*got) << got->errorMessage();
    ASSERT_EQ(got->value().size(), 1u);
    EXPECT_EQ(got->value()[0]->image().pixelColor(5, 5), QColor(Qt::green));
    auto asked = portal.callsOf(QStringLiteral("Screenshot"));
    ASSERT_EQ(asked.size(), 1u);
    QVariantMap options = qdbus_cast<QVariantMap>(asked[0].arguments.last().value<QDBusArgument>());
    // This fails for a missing option too, because an invalid QVariant does not equal false.
    EXPECT_EQ(options.value(QStringLiteral("interactive")), QVariant(false));
    EXPECT_TRUE(capture.windowRects().empty()) << "no window snapping on Wayland";

    portal.answers[QStringLiteral("Screenshot")] = StandInPortal::Answer::refuse;
    // Without the reset the wait below would end at once on the first capture's result.
    got.reset();
    capture.captureDisplays([&](Outcome<ZentCaptureService::Shots> shots) { got.emplace(std::move(shots)); });
    ASSERT_TRUE(settles([&] { return got.has_value(); }));
    ASSERT_FALSE(*got);
    EXPECT_NE(got->errorMessage().find("桌面门户没有给出截图"), std::string::npos) << got->errorMessage();
}

TEST_F(PortalTest, TheRemoteDesktopKeyboardStartsOnceKeepsConsentAndPressesInOrder) {
    // The stand-in's keyboard is a US one, as xkbcommon's default here.
    qputenv("XKB_DEFAULT_LAYOUT", "us");
    struct Case {
        const char* name;
        unsigned version;
        QString storedToken;
        std::optional<QVariant> persistMode;  // asked for in SelectDevices
        std::optional<QVariant> restoreToken;
        QString kept;  // the token stored after the start
    };
    // Keeping consent came with version 2 of the interface, so version 1 must be sent neither
    // option. In the later run token-0 goes out and the token-1 that comes back replaces it.
    const std::vector<Case> cases{
        {"version 1: no consent kept", 1, QString(), std::nullopt, std::nullopt, QString()},
        {"version 2, first run: asks to keep consent", 2, QString(), QVariant(2u), std::nullopt, QStringLiteral("token-1")},
        {"version 2, later run: the kept token", 2, QStringLiteral("token-0"), QVariant(2u), QVariant(QStringLiteral("token-0")),
         QStringLiteral("token-1")},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        StandInPortal portal(connect(QStringLiteral("portal-remote-%1").arg(round)), {{remoteInterface, c.version}});
        // Plays the part of the settings. The keyboard's two functions refer to it, so it is
        // declared first and destroyed last.
        QString stored = c.storedToken;
        RemoteDesktopKeyboard keyboard(connect(QStringLiteral("shell-remote-%1").arg(round)), c.version,
                                       {[&] { return stored; }, [&](const QString& token) { stored = token; }});
        std::vector<std::optional<QString>> results;
        keyboard.press({"Control_L", "Shift_L", "v"}, [&](std::optional<QString> error) { results.push_back(error); });
        // Pressed before the event loop has turned, so both chords have to share the one session
        // and neither may start a second.
        keyboard.press({"Control_L", "v"}, [&](std::optional<QString> error) { results.push_back(error); });
        ASSERT_TRUE(settles([&] { return results.size() == 2; }));
        EXPECT_EQ(results, (std::vector<std::optional<QString>>{std::nullopt, std::nullopt}));
        // Evdev codes: Control_L 29, Shift_L 42, v 47; let go in reverse.
        const std::vector<std::pair<int, bool>> expected{{29, true}, {42, true}, {47, true}, {47, false}, {42, false}, {29, false},
                                                         {29, true}, {47, true}, {47, false}, {29, false}};
        // Six events for the first chord and four for the second, without any mixing of the two
        // although both were waiting together.
        EXPECT_EQ(portal.keys(), expected);
        EXPECT_EQ(portal.callsOf(QStringLiteral("CreateSession")).size(), 1u);
        EXPECT_EQ(portal.callsOf(QStringLiteral("Start")).size(), 1u);
        auto select = portal.callsOf(QStringLiteral("SelectDevices"));
        ASSERT_EQ(select.size(), 1u);
        QVariantMap options = qdbus_cast<QVariantMap>(select[0].arguments.last().value<QDBusArgument>());
        EXPECT_EQ(options.value(QStringLiteral("types")).toUInt(), 1u) << "a keyboard only";
        // Presence is checked separately, because reading an absent option would quietly give 0.
        EXPECT_EQ(options.contains(QStringLiteral("persist_mode")), c.persistMode.has_value());
        if (c.persistMode) EXPECT_EQ(options.value(QStringLiteral("persist_mode")).toUInt(), c.persistMode->toUInt());
        EXPECT_EQ(options.contains(QStringLiteral("restore_token")), c.restoreToken.has_value());
        if (c.restoreToken) EXPECT_EQ(options.value(QStringLiteral("restore_token")), *c.restoreToken);
        EXPECT_EQ(stored, c.version >= 2 ? c.kept : c.storedToken);
    }
}

TEST_F(PortalTest, ARefusedRemoteDesktopSessionPressesNothingAndSaysWhy) {
    StandInPortal portal(connect(QStringLiteral("portal-remote-refused")), {{remoteInterface, 2}});
    // The session itself is granted and only Start is cancelled, so the failure comes late in the
    // exchange.
    portal.answers[QStringLiteral("Start")] = StandInPortal::Answer::cancel;
    RemoteDesktopKeyboard keyboard(connect(QStringLiteral("shell-remote-refused")), 2, {});
    // The outer optional is empty until the callback has run; the inner one holds the error, or
    // nothing if the keys were pressed.
    std::optional<std::optional<QString>> result;
    keyboard.press({"Control_L", "v"}, [&](std::optional<QString> error) { result = error; });
    ASSERT_TRUE(settles([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->startsWith(QStringLiteral("桌面没有允许模拟按键"))) << (*result)->toStdString();
    EXPECT_TRUE(portal.keys().empty());
    // The next paste asks again: the user may grant it this time.
    portal.answers[QStringLiteral("Start")] = StandInPortal::Answer::grant;
    result.reset();
    keyboard.press({"Control_L", "v"}, [&](std::optional<QString> error) { result = error; });
    ASSERT_TRUE(settles([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    // The cancelled session is not used again: the second press creates a new one.
    EXPECT_EQ(portal.callsOf(QStringLiteral("CreateSession")).size(), 2u);
    // Control_L and v, each down and up, make 4. A replay of the failed press would make it 8.
    EXPECT_EQ(portal.keys().size(), 4u);
}

}  // namespace
}  // namespace zent::shell

