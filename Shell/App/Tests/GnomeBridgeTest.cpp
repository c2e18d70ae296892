// The shell's side of our GNOME Shell extension, against a stand-in for the extension on a
// private bus (StandInGnomeExtension.h).
#include "GnomeBridge.h"

#include "CapabilityProbe.h"
#include "GnomeBridgeHotkeys.h"
#include "HotkeyBoard.h"
#include "PasteboardBridge.h"
#include "PrivateBus.h"
#include "StandInGnomeExtension.h"

#include "ZentTesting/TempFolder.h"

#include <QBuffer>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>


namespace zent::shell {
namespace {

bool settle(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "GnomeBridgeTests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return application;
}

QVariantMap bytesOf(std::initializer_list<std::pair<const char*, QByteArray>> contents) {
    QVariantMap map;
    for (const auto& [type, bytes] : contents) map.insert(QString::fromLatin1(type), bytes);
    return map;
}

QByteArray pngBytes() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class GnomeBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // QtDBus keeps connections by name for the whole process, and connectToBus with a name
        // already in use returns the old connection, which would belong to the previous test's
        // bus. The counter gives each test names of its own: extension-1 and shell-1, then
        // extension-2 and shell-2.
        static int count = 0;
        const QString suffix = QString::number(++count);
        extensionBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "extension-" + suffix);
        shellBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "shell-" + suffix);
        ASSERT_TRUE(extensionBus.isConnected() && shellBus.isConnected());
        extension = std::make_unique<StandInExtension>(extensionBus);
        pasteboard = std::make_unique<PasteboardBridge>(
            spool.path() / "spool", [] { return true; },
            [this](const JSONValue& params, std::function<void()> delivered) {
                reported.push_back(params);
                // Read before the spool file is released.
                spooledImages.push_back(QImage(QString::fromStdString(stringAt(params, "imagePath"))).size());
                delivered();
            });
    }
    void TearDown() override {
        // The message is evaluated only if the check fails, so front() is not reached with an
        // empty list.
        EXPECT_TRUE(extension->wrongCalls.empty()) << extension->wrongCalls.front().toStdString();
        bridge.reset();
        pasteboard.reset();
        extension->disable();
    }

    void startBridge() {
        // On return the bridge does not yet know whether the extension is there; the answer comes
        // with later events, so tests settle on present() before using it. Actions are recorded as
        // module|action: a press of clipboard/toggleHistory becomes clipboard|toggleHistory.
        bridge = std::make_unique<GnomeBridge>(shellBus);
        bridge->onAction([this](const std::string& module, const std::string& action) { ran.push_back(module + "|" + action); });
        pasteboard->useSource(bridge.get());
    }

    PrivateBus bus;
    testing::TempFolder spool{"zent-gnome-bridge"};
    QDBusConnection extensionBus{QString()};
    QDBusConnection shellBus{QString()};
    std::unique_ptr<StandInExtension> extension;
    std::unique_ptr<PasteboardBridge> pasteboard;
    std::unique_ptr<GnomeBridge> bridge;
    std::vector<JSONValue> reported;
    std::vector<std::string> ran;
    std::vector<QSize> spooledImages;
};

TEST_F(GnomeBridgeTest, FindsTheExtensionWhicheverStartsFirstAndLetsGoWhenItLeaves) {
    // Both rounds share one fixture, so each must end as it began: extension disabled, bridge
    // gone, recorded actions cleared.
    for (bool extensionFirst : {true, false}) {
        SCOPED_TRACE(extensionFirst ? "extension first" : "shell first");
        if (extensionFirst) {
            ASSERT_TRUE(extension->enable());
        }
        startBridge();
        if (!extensionFirst) {
            // Once a later call on the same connection is answered, so is the bridge's question.
            shellBus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
            // The synchronous call above got its reply after the bridge's question got its own;
            // this pass hands over that earlier reply, so the absence checked next is an answer
            // and not a question still open.
            QCoreApplication::processEvents();
            EXPECT_FALSE(bridge->present());
            ASSERT_TRUE(extension->enable());
        }
        ASSERT_TRUE(settle([&] { return bridge->present(); }));
        // A refused key is named in the answer.
        std::optional<QStringList> refused;
        ASSERT_TRUE(bridge->grabAccelerators({{"clipboard/toggleHistory", "<Control><Alt>v"}, {"note/new", "bad"}},
                                             [&](std::optional<QStringList> answer) { refused = answer; }));
        ASSERT_TRUE(settle([&] { return refused.has_value(); }));
        EXPECT_EQ(*refused, QStringList{"note/new"});
        EXPECT_EQ(extension->grabbed.value("clipboard/toggleHistory"), "<Control><Alt>v");
        extension->press("clipboard/toggleHistory");
        ASSERT_TRUE(settle([&] { return !ran.empty(); }));
        EXPECT_EQ(ran.front(), "clipboard|toggleHistory");

        extension->disable();
        ASSERT_TRUE(settle([&] { return !bridge->present(); }));
        // Gone: writes go to Qt's clipboard again.
        QMimeData text;
        text.setText("x");
        EXPECT_FALSE(bridge->write(text));
        EXPECT_FALSE(bridge->grabAccelerators({}, [](std::optional<QStringList>) {}));
        bridge.reset();
        ran.clear();
        extension->grabCalls = 0;
    }
}

TEST_F(GnomeBridgeTest, TheBoardsKeysGoThroughTheExtensionWhileItIsThereAndShowWhatItRefused) {
    HotkeyBoard board(std::nullopt);  // native Wayland: no grabs of the board's own
    board.add("clipboard", "剪贴板", "toggleHistory", "历史", "Ctrl+Alt+V");
    board.add("screenshot", "截图", "take", "截图", "Ctrl+Alt+A");
    // Ctrl+% is a chord without an accelerator name: gnomeAccelerator gives an empty string for
    // Key_Percent, so this binding gets a problem of its own and must not be among the grabbed
    // ones.
    board.add("note", "便签", "new", "新建", "Ctrl+%");
    board.bindAll(JSONValue(JSONObject()));
    int shown = 0;
    board.onDesktopTriggers([&] { ++shown; });
    auto problem = [&](std::size_t index) { return board.bindings()[index].problem.value_or("").toStdString(); };
    const std::string unsupported = "此桌面不支持全局快捷键", taken = "已被其他程序占用";
    ASSERT_EQ(problem(0), unsupported);

    extension->taken = QStringList{"<Control><Alt>a", "<Control><Alt>t"};
    startBridge();
    GnomeBridgeHotkeys keys(*bridge, board);
    bridge->onPresence([&](bool present) { keys.follow(present); });
    ASSERT_TRUE(extension->enable());
    // The refusal comes with the extension's answer, so once it shows, the other bindings have
    // been settled too and can be checked without waiting.
    ASSERT_TRUE(settle([&] { return problem(1) == taken; }));
    EXPECT_EQ(problem(0), "");
    EXPECT_EQ(problem(2), "此按键无法设为全局快捷键");  // GNOME Shell has no name for it
    EXPECT_EQ(extension->grabbed.value("clipboard/toggleHistory"), "<Control><Alt>v");
    EXPECT_FALSE(extension->grabbed.contains("note/new"));
    EXPECT_GT(shown, 0) << "the page is not told of the refusal";

    // A key chosen anew is grabbed in place of the old, and the refusal goes with it.
    int calls = extension->grabCalls;
    board.rebind(1, "Ctrl+Alt+B");
    // Counting from before the rebind makes the wait end on a new grab, not on what the last one
    // left behind.
    ASSERT_TRUE(settle([&] { return extension->grabCalls > calls; }));
    EXPECT_EQ(extension->grabbed.value("screenshot/take"), "<Control><Alt>b");
    EXPECT_EQ(problem(1), "");
    // Another taken key is refused in turn, and only the latest answer counts.
    board.rebind(0, "Ctrl+Alt+T");
    // No events are handled between these three changes. Ctrl+Alt+T is on the taken list, so the
    // change above would have binding 0 refused, and the last one binding 1. If an answer to the
    // first were still applied, binding 0 would stay marked as taken although it is back on
    // Ctrl+Alt+V.
    board.rebind(0, "Ctrl+Alt+V");
    board.rebind(1, "Ctrl+Alt+T");
    ASSERT_TRUE(settle([&] { return problem(1) == taken; }));
    EXPECT_EQ(problem(0), "");
    EXPECT_EQ(extension->grabbed.value("clipboard/toggleHistory"), "<Control><Alt>v");

    // While the user types a key, GNOME Shell holds none of ours.
    board.suspendGrabs();
    ASSERT_TRUE(settle([&] { return extension->grabbed.isEmpty(); }));
    board.resumeGrabs();
    // Two and not three, as note/new has no accelerator name and stays out.
    ASSERT_TRUE(settle([&] { return extension->grabbed.size() == 2; }));

    // The extension gone: the board's own side again, which has no grabs here.
    extension->disable();
    ASSERT_TRUE(settle([&] { return problem(0) == unsupported; }));
    EXPECT_EQ(problem(1), unsupported);
}

TEST_F(GnomeBridgeTest, ForwardedCopiesReachTheHistoryAsQtsClipboardWouldGiveThem) {
    ASSERT_TRUE(extension->enable());
    startBridge();
    ASSERT_TRUE(settle([&] { return bridge->present(); }));
    struct Case {
        const char* name;
        // types lists what the copy offers, contents the bytes the extension passes on. A type
        // offered without bytes stands for something held back, such as text over the extension's
        // cap.
        QStringList types;
        QVariantMap contents;
        const char* kind;  // nullptr: nothing reported
        const char* text;
    };
    const QStringList textTypes{"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
    // In the file list the URL wins over the plain text beside it and is decoded: %20 becomes a
    // space and the line end is dropped. The secret case passes on the hint without the text, and
    // the hint alone must not produce a report.
    const Case cases[] = {
        {"CJK text", textTypes, bytesOf({{"text/plain;charset=utf-8", QString::fromUtf8("剪贴板 ünïcode").toUtf8()}}), "text", "剪贴板 ünïcode"},
        {"uri-list", {"text/uri-list", "text/plain"}, bytesOf({{"text/uri-list", "file:///tmp/a%20b.txt\r\n"}, {"text/plain", "/tmp/a b.txt"}}), "files", "/tmp/a b.txt"},
        {"png", {"image/png"}, bytesOf({{"image/png", pngBytes()}}), "image", nullptr},
        {"secret hint", {"text/plain", "x-kde-passwordManagerHint"}, bytesOf({{"x-kde-passwordManagerHint", "secret"}}), nullptr, nullptr},
        {"concealed", {"text/plain", "application/x-nspasteboard-concealed-type"}, {}, nullptr, nullptr},
        {"text over the extension's cap", textTypes, {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        spooledImages.clear();
        extension->copy(c.types, c.contents);
        // A marker copy after each case: once it is in, the case's own copy has been looked at.
        extension->copy({"text/plain"}, bytesOf({{"text/plain", "marker"}}));
        // Copies are handled in the order made, so waiting for the marker also bounds the cases
        // that report nothing: these end with one report, the others with two, the case's own in
        // front.
        ASSERT_TRUE(settle([&] { return !reported.empty() && stringAt(reported.back(), "text") == "marker"; }));
        if (!c.kind) {
            EXPECT_EQ(reported.size(), 1u) << reported.front().write();
            continue;
        }
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(stringAt(reported.front(), "kind"), c.kind);
        if (c.text) {
            EXPECT_EQ(stringAt(reported.front(), "text"), c.text);
        }
        if (std::string(c.kind) == "image") {
            EXPECT_EQ(spooledImages.front(), QSize(3, 2));
        }
    }
}

TEST_F(GnomeBridgeTest, WritesGoThroughTheExtensionAsOneType) {
    ASSERT_TRUE(extension->enable());
    startBridge();
    ASSERT_TRUE(settle([&] { return bridge->present(); }));
    bool done = false;
    pasteboard->write(JSONValue::object({{"kind", "text"}, {"text", "粘贴 me"}}), [&](std::optional<RPCError> error) {
        EXPECT_FALSE(error);
        done = true;
    });
    // The callback and the arrival at the extension are separate events in no promised order, so
    // both are awaited.
    ASSERT_TRUE(settle([&] { return done && !extension->written.empty(); }));
    EXPECT_EQ(extension->written.front().first, "text/plain;charset=utf-8");
    EXPECT_EQ(QString::fromUtf8(extension->written.front().second), QString::fromUtf8("粘贴 me"));

    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QMimeData image;
    image.setImageData(picture);
    // True means the bridge has taken the data over; the bytes reach the extension later, as one
    // more entry in PNG form.
    ASSERT_TRUE(bridge->write(image));
    ASSERT_TRUE(settle([&] { return extension->written.size() == 2; }));
    EXPECT_EQ(extension->written.back().first, "image/png");
    EXPECT_EQ(QImage::fromData(extension->written.back().second).size(), QSize(4, 4));
}

// Letters come out in lower case and modifiers as bracketed prefixes, with Control before Alt and
// Shift before Super. A chord without a name gives an empty string, which is what leaves Ctrl+%
// ungrabbed in the board test above.
TEST(GnomeAccelerator, NamesChordsAsGnomeShellDoes) {
    const std::pair<QKeyCombination, const char*> cases[] = {
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_V), "<Control><Alt>v"},
        {QKeyCombination(Qt::ShiftModifier | Qt::MetaModifier, Qt::Key_4), "<Shift><Super>4"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F12), "<Control>F12"},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Space), "<Alt>space"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Percent), ""},
    };
    for (const auto& [chord, named] : cases) EXPECT_EQ(gnomeAccelerator(chord), QString::fromLatin1(named)) << named;
}

TEST(GnomeBridgeProbe, AsksForTheExtensionOnGnomeUnderWaylandWithoutDataControl) {
    // The two lists differ in their second global alone, so the protocol there is what switches
    // the GNOME case from the extension to data control.
    const std::vector<WaylandConnection::Global> plain{{1, "wl_seat", 8}, {2, "wl_compositor", 5}};
    const std::vector<WaylandConnection::Global> dataControl{{1, "wl_seat", 8}, {2, "ext_data_control_manager_v1", 1}};
    struct Case {
        const char* name;
        CapabilityProbe::Session session;
        std::vector<WaylandConnection::Global> globals;
        std::optional<bool> extension;  // none: not looked for
        bool wants;
        const char* watch;
    };
    const Case cases[] = {
        {"GNOME Wayland, not enabled", {"wayland", "wayland", true, "GNOME"}, plain, false, true, "qt-clipboard"},
        {"Ubuntu's GNOME through XWayland, enabled", {"wayland", "xcb", true, "ubuntu:GNOME"}, plain, true, true, "gnome-extension"},
        {"GNOME on X11", {"x11", "xcb", false, "GNOME"}, {}, std::nullopt, false, "qt-clipboard"},
        {"GNOME with data control", {"wayland", "wayland", true, "GNOME"}, dataControl, std::nullopt, false, "ext_data_control_manager_v1"},
        {"KDE Wayland", {"wayland", "wayland", true, "KDE"}, plain, std::nullopt, false, "qt-clipboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapabilityProbe probe(c.session, c.globals);
        // An empty optional leaves the probe untold, which differs from false: false is an
        // extension that was looked for and not enabled.
        if (c.extension) probe.setGnomeExtension(*c.extension);
        EXPECT_EQ(probe.wantsGnomeExtension(), c.wants);
        // An empty optional also differs from true, so c.wants has to guard the comparison. GNOME
        // with the extension not enabled gives true and false != true, so the note is shown;
        // enabled gives true and true != true, so no note; on X11 wants is already false.
        const bool told = c.wants && c.extension != true;
        EXPECT_EQ(probe.clipboardNote().contains("gnome-extensions enable zent-shell@zent.org"), told) << probe.clipboardNote().toStdString();
        EXPECT_EQ(probe.clipboardNote().isEmpty(), !told);
        EXPECT_EQ(probe.desktopFacts().clipboardNote, probe.clipboardNote());
        JSONValue report = probe.report();
        EXPECT_EQ(stringAt(report, "clipboardWatch"), c.watch);
        // Compared as optionals: where the extension was not looked for, the report must still
        // have the member, but with a value that is not a boolean.
        EXPECT_EQ(report.get("gnomeExtension")->boolValue(), c.extension);
    }
}

}  // namespace
}  // namespace zent::shell
