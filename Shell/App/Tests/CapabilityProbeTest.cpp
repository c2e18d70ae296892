// The choices made from what the desktop offers: which clipboard watch, which hotkey note,
// what is read of an offered copy; and the portal's interfaces asked over a private bus of the
// test's own, without waiting for the answers.
#include "CapabilityProbe.h"
#include "Wayland/OfferedTypes.h"

#include "ZentTesting/TempFolder.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>

namespace zent::shell {
namespace {

using Globals = std::vector<WaylandConnection::Global>;

// Numbers the globals 1, 2, 3 in the order given and gives each the same last field, 2, so that
// rows of a table differ in their interface names and nothing else.
Globals globalsNamed(std::initializer_list<const char*> names) {
    Globals globals;
    std::uint32_t name = 1;
    for (const char* interface : names) globals.push_back({name++, interface, 2});
    return globals;
}

// Vectors compare element by element, so the rows fix the order of the reads as well as their
// choice: a file list must be read before its text.
TEST(OfferReadPlan, ReadsOnlyTheFormTheHistoryKeepsAndTheHintFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> types;
        bool concealed;
        std::optional<std::string> hint;
        std::vector<std::string> reads;
    };
    // Several rows offer the preferred type late, as with PNG after JPEG and text, so a plan that
    // took the first usable type would fail. The hint is expected in its own field and not among
    // the reads.
    const std::vector<Case> cases{
        {"concealed type: nothing read", {"text/plain", concealedType}, true, std::nullopt, {}},
        {"hinted text: the hint first", {"text/plain", passwordHintType}, false, passwordHintType, {"text/plain"}},
        {"UTF-8 text over locale text", {"STRING", "text/plain", "text/plain;charset=utf-8", "UTF8_STRING"}, false, std::nullopt,
         {"text/plain;charset=utf-8"}},
        {"file list with its text", {"text/plain", "text/uri-list"}, false, std::nullopt, {"text/uri-list", "text/plain"}},
        {"PNG over other images and text", {"image/jpeg", "text/plain", "image/png"}, false, std::nullopt, {"image/png"}},
        {"another image format", {"image/bmp"}, false, std::nullopt, {"image/bmp"}},
        {"nothing the history keeps", {"application/x-private"}, false, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferReadPlan plan = planOfferReads(c.types);
        EXPECT_EQ(plan.concealed, c.concealed);
        EXPECT_EQ(plan.hint, c.hint);
        EXPECT_EQ(plan.reads, c.reads);
    }
}

// An empty watch means that no Wayland protocol is used, and the report must then say
// "qt-clipboard". A missing list of globals and a list without data control have to end in that
// same answer.
TEST(CapabilityProbe, ChoosesTheClipboardWatchFromTheOfferedGlobals) {
    struct Case {
        const char* name;
        std::optional<Globals> globals;
        std::string watch;
    };
    // The row with both protocols lists the wlr one first, so taking the first match would fail
    // it. The last row shows that data control alone is not enough: without wl_seat there is no
    // selection to follow.
    const std::vector<Case> cases{
        {"no compositor (X11)", std::nullopt, ""},
        {"GNOME: no data control", globalsNamed({"wl_seat", "wl_compositor"}), ""},
        {"wlroots", globalsNamed({"wl_seat", "zwlr_data_control_manager_v1"}), "zwlr_data_control_manager_v1"},
        {"both: the standard one", globalsNamed({"zwlr_data_control_manager_v1", "wl_seat", "ext_data_control_manager_v1"}),
         "ext_data_control_manager_v1"},
        {"no seat to watch", globalsNamed({"ext_data_control_manager_v1"}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session is the same in each row, even the one named for X11, so a difference in the
        // result can come only from the globals.
        CapabilityProbe probe({"wayland", "xcb", true}, c.globals);
        EXPECT_EQ(probe.clipboardWatch(), c.watch);
        JSONValue report = probe.report();
        const JSONValue* reported = report.get("clipboardWatch");
        ASSERT_TRUE(reported && reported->stringValue());
        EXPECT_EQ(*reported->stringValue(), c.watch.empty() ? "qt-clipboard" : c.watch);
    }
}

// The portal as the desktop runs it: a version for each interface it has, an error for the rest.
class FakePortal : public QDBusVirtualObject {
public:
    // The map goes from interface name to version. An empty one makes a portal that is present but
    // refuses every question, which differs from having no portal on the bus.
    explicit FakePortal(std::map<QString, unsigned> versions) : versions_(std::move(versions)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Anything but a two-argument Get is left unhandled, and Qt answers it with an error. Of
        // the two arguments just the interface is looked up; the property asked for makes no
        // difference to the answer.
        if (message.member() != QLatin1String("Get") || message.arguments().size() != 2) return false;
        auto it = versions_.find(message.arguments().at(0).toString());
        // The version leaves as an unsigned integer inside a variant, the form a reply to Get must
        // have. An interface not in the map gets an error reply, so the probe hears back in either
        // case and need not run into a timeout.
        connection.send(it == versions_.end()
                            ? message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such interface"))
                            : message.createReply(QVariant::fromValue(QDBusVariant(it->second))));
        return true;
    }

private:
    std::map<QString, unsigned> versions_;
};

// A dbus-daemon that lives as long as this object, inside the folder it is given. The folder must
// outlive it, so users declare the folder first.
class PrivateSessionBus {
public:
    // Only the test's own folder is a service folder: nothing of the machine's is started.
    explicit PrivateSessionBus(const testing::TempFolder& folder) {
        folder.folder("services");
        // The stream is a temporary: it closes at the end of this statement, which puts the whole
        // file on disk before the daemon starts reading it.
        std::ofstream(folder / "bus.conf") << "<busconfig><type>session</type><listen>unix:dir=" << folder.path().string()
                                           << "</listen><servicedir>" << folder.str("services") << "</servicedir>"
                                           << "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                                           << "<allow own=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n";
        // With --nofork the daemon stays the process that QProcess started, so kill() reaches it.
        // The other switch makes it print its address on standard output, which is read below.
        daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + QString::fromStdString(folder.str("bus.conf"))});
        // The address is printed once the daemon listens, so this line doubles as the sign that it
        // is ready. Throwing here gives a clear failure in place of connections to an empty
        // address.
        if (!daemon_.waitForReadyRead(10000)) throw std::runtime_error("dbus-daemon did not start");
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Waits after the kill so that the process is gone before its QProcess is destroyed and before
    // the folder is removed.
    ~PrivateSessionBus() {
        daemon_.kill();
        daemon_.waitForFinished(2000);
    }
    // Qt keeps connections by name for the whole process and returns the existing one for a name
    // already in use. Each round therefore needs a new name, or it would talk to the bus of an
    // earlier round.
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    QProcess daemon_;
    QString address_;
};

TEST(CapabilityProbe, AsksThePortalAndTheTrayWatcherWithoutWaitingForThem) {
    // QCoreApplication keeps a reference to argc and the argv pointer, so both must live as long
    // as the application, which is static itself.
    static int argc = 1;
    static char name[] = "CapabilityProbeTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    struct Case {
        const char* name;
        bool portal;
        bool trayWatcher;
    };
    for (const Case& c : {Case{"a portal and a tray", true, true}, Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder("zent-probe-bus");
        PrivateSessionBus bus(folder);
        QDBusConnection desktop = bus.connect(QStringLiteral("desktop-") + c.name);
        FakePortal portal({{"org.freedesktop.portal.Screenshot", 2}, {"org.freedesktop.portal.Settings", 1}});
        if (c.portal) {
            // Object first, name second, as a real service does it: the probe cannot find the name
            // without an object behind it.
            ASSERT_TRUE(desktop.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
            ASSERT_TRUE(desktop.registerService("org.freedesktop.portal.Desktop"));
        }
        if (c.trayWatcher) ASSERT_TRUE(desktop.registerService("org.kde.StatusNotifierWatcher"));

        CapabilityProbe probe({"wayland", "wayland", true}, std::nullopt);
        probe.askDesktop(bus.connect(QStringLiteral("probe-") + c.name));
        // No event has been processed since the questions went out, so no answer can have been
        // taken in yet. Had askDesktop() blocked for its answers, the flag would already be true.
        EXPECT_EQ(probe.report().get("portalsAnswered")->boolValue(), false) << "asking must not wait for answers";
        QElapsedTimer clock;
        clock.start();
        // The tray's entry holds no boolean until its answer is in, so "not known yet" stays
        // distinct from a known false. The loop below runs the event loop in slices of up to 20 ms
        // and gives up after 10 seconds.
        auto settled = [&] {
            JSONValue report = probe.report();
            return *report.get("portalsAnswered")->boolValue() && report.get("trayWatcher")->boolValue().has_value();
        };
        while (!settled() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(settled());
        JSONValue report = probe.report();
        // Only interfaces that answered are reported, with their versions, though the probe may
        // have asked about more. Without a portal the report must hold an empty object, not a
        // missing entry.
        JSONValue expected = c.portal ? JSONValue::object({{"org.freedesktop.portal.Screenshot", 2}, {"org.freedesktop.portal.Settings", 1}})
                                      : JSONValue(JSONObject());
        EXPECT_EQ(report.get("portals")->write(), expected.write());
        EXPECT_EQ(report.get("trayWatcher")->boolValue(), c.trayWatcher);
        // Withdrawn by hand because the portal is a local of this round and is destroyed before
        // the bus it was exported on.
        desktop.unregisterObject("/org/freedesktop/portal/desktop");
    }
}

// A probe whose questions a portal offering these versions answered (none: no portal at all).
class AnsweredProbe {
public:
    // Members are built in the order they are declared: the folder, the bus inside it, then the
    // portal and the probe. With no versions the portal object still exists but is never put on
    // the bus, which is the case of a desktop without one.
    AnsweredProbe(CapabilityProbe::Session session, std::optional<Globals> globals, std::optional<std::map<QString, unsigned>> versions)
        : folder_("zent-probe-choice"), bus_(folder_), portal_(versions.value_or(std::map<QString, unsigned>{})),
          probe_(std::move(session), std::move(globals)) {
        // Counts across all rows of the table, so the two connection names below are new for each
        // probe.
        static int round = 0;
        ++round;
        desktop_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("desktop-choice-%1").arg(round)));
        if (versions) {
            desktop_->registerVirtualObject("/org/freedesktop/portal/desktop", &portal_);
            desktop_->registerService("org.freedesktop.portal.Desktop");
        }
        bool known = false;
        // Set before the questions go out, so the answer cannot slip past between asking and
        // listening.
        probe_.whenPortalsKnown([&] { known = true; });
        probe_.askDesktop(bus_.connect(QStringLiteral("probe-choice-%1").arg(round)));
        QElapsedTimer clock;
        clock.start();
        while (!known && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!known) throw std::runtime_error("the probe's questions were not answered");
    }
    // Runs while portal_ still exists. Where no portal was registered there is nothing to
    // withdraw, and the call does no harm.
    ~AnsweredProbe() { desktop_->unregisterObject("/org/freedesktop/portal/desktop"); }
    CapabilityProbe& operator*() { return probe_; }

private:
    testing::TempFolder folder_;
    PrivateSessionBus bus_;
    FakePortal portal_;
    CapabilityProbe probe_;
    std::unique_ptr<QDBusConnection> desktop_;
};

// Each row gives a session, its globals and the portal's versions, waits for the answers, and then
// checks every choice drawn from them, so a rule that helps one desktop at the cost of another
// shows up here.
TEST(CapabilityProbe, ChoosesHotkeysCaptureAndPasteFromTheSessionGlobalsAndPortals) {
    static int argc = 1;
    static char name[] = "CapabilityProbeTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // The notes are compared word for word, so a change of wording in the probe has to be made
    // here as well.
    const QString portalNote = QStringLiteral("快捷键由桌面分配:每个动作右侧是桌面实际绑定的按键,可在桌面自己的快捷键设置中更改。");
    const QString bind = QStringLiteral("请在桌面自己的快捷键设置里把按键绑定到各动作下方的命令。");
    const QString xwaylandNote = QStringLiteral("XWayland:这里设置的按键只在 X11 窗口有焦点时有效;要在任何窗口中使用,") + bind;
    const QString noPortalNote = QStringLiteral("此桌面没有全局快捷键门户:") + bind;
    const QString plainNote = QStringLiteral("此桌面不支持全局快捷键;请从托盘菜单或面板上的按钮使用这些功能。");
    const QString gnomeNote = QStringLiteral("快捷键由 Zent 的 GNOME Shell 扩展抓取,在任何窗口中都有效。");
    const std::map<QString, unsigned> kde{{"org.freedesktop.portal.GlobalShortcuts", 1},
                                          {"org.freedesktop.portal.Screenshot", 2},
                                          {"org.freedesktop.portal.RemoteDesktop", 2}};
    // Unlike the set above, it has neither GlobalShortcuts nor RemoteDesktop, so rows using it
    // expect no shortcuts portal and no pasting through RemoteDesktop.
    const std::map<QString, unsigned> wlr{{"org.freedesktop.portal.Screenshot", 1}};
    using Way = CapabilityProbe::PasteWay;
    // canGrab is an input, handed to hotkeyNote(), and not a result that is checked. The last
    // field has a default so that rows which do not concern the extension can leave it out;
    // setGnomeExtension() is then not called at all.
    struct Case {
        const char* name;
        CapabilityProbe::Session session;
        std::optional<Globals> globals;
        std::optional<std::map<QString, unsigned>> portals;
        bool canGrab;
        QString note;
        bool shortcutsPortal, screenshotPortal;
        Way paste;
        std::optional<bool> gnomeExtension = std::nullopt;  // none: not looked for
    };
    // Of the three sets only this one has the virtual keyboard, and its rows are the ones that
    // expect pasting through it, whether the shell runs natively or under XWayland.
    const Globals sway = globalsNamed({"wl_seat", "zwlr_data_control_manager_v1", "zwp_virtual_keyboard_manager_v1"});
    const Globals plasma = globalsNamed({"wl_seat", "ext_data_control_manager_v1"});
    const Globals mutter = globalsNamed({"wl_seat", "wl_compositor"});
    // The same interfaces and versions as in the KDE set. The KDE row yet expects the portal's
    // note and the GNOME row the extension's, so it is the extension that takes the hotkeys from
    // the portal.
    const std::map<QString, unsigned> gnome{{"org.freedesktop.portal.GlobalShortcuts", 1},
                                            {"org.freedesktop.portal.Screenshot", 2},
                                            {"org.freedesktop.portal.RemoteDesktop", 2}};
    // The first row pairs X11 with a full set of portals and expects none of them to be used. The
    // row for GNOME under XWayland has the extension but no RemoteDesktop, so its hotkeys work
    // while pasting is left at copyOnly: the extension decides about keys alone.
    const std::vector<Case> cases{
        {"X11 that grabs, a portal notwithstanding", {"x11", "xcb", false}, std::nullopt, kde, true, QString(), false, false, Way::x11Keys},
        {"X11 without a display server", {"", "offscreen", false}, std::nullopt, std::nullopt, false, plainNote, false, false, Way::copyOnly},
        {"sway, native", {"wayland", "wayland", true}, sway, wlr, false, noPortalNote, false, true, Way::virtualKeyboard},
        {"sway under XWayland: grabs and the note", {"wayland", "xcb", true}, sway, wlr, true, xwaylandNote, false, true,
         Way::virtualKeyboard},
        {"KDE, native", {"wayland", "wayland", true}, plasma, kde, false, portalNote, true, true, Way::remoteDesktop},
        {"KDE under XWayland: the portal over X grabs", {"wayland", "xcb", true}, plasma, kde, true, portalNote, true, true,
         Way::remoteDesktop},
        {"Wayland without portal nor virtual keyboard", {"wayland", "wayland", true}, plasma, std::nullopt, false, noPortalNote, false,
         false, Way::copyOnly},
        {"GNOME with our extension: it grabs, over the portal", {"wayland", "wayland", true, "GNOME"}, mutter, gnome, true, gnomeNote,
         false, true, Way::remoteDesktop, true},
        {"GNOME under XWayland with our extension: any window", {"wayland", "xcb", true, "ubuntu:GNOME"}, mutter, wlr, true, gnomeNote,
         false, true, Way::copyOnly, true},
        {"GNOME without our extension nor a shortcuts portal", {"wayland", "wayland", true, "GNOME"}, mutter, wlr, false, noPortalNote,
         false, true, Way::copyOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweredProbe probe(c.session, c.globals, c.portals);
        // Told after the portals have answered, so the probe must weigh the extension when it is
        // asked for a choice, not settle the matter when the answers arrive.
        if (c.gnomeExtension) (*probe).setGnomeExtension(*c.gnomeExtension);
        // Compared as UTF-8 strings so that a failure prints the two texts readably.
        EXPECT_EQ((*probe).hotkeyNote(c.canGrab).toStdString(), c.note.toStdString());
        EXPECT_EQ((*probe).shortcutsPortal(), c.shortcutsPortal);
        // The order of precedence: extension, portal, grabs. An extension not looked for compares
        // unequal to true and falls through like an absent one. "grabs" is also the answer where
        // canGrab is false, so it names the remaining way and does not promise that keys can be
        // grabbed.
        EXPECT_EQ(*(*probe).report().get("hotkeysThrough")->stringValue(),
                  std::string(c.gnomeExtension == true ? "gnome-extension" : c.shortcutsPortal ? "portal" : "grabs"));
        EXPECT_EQ((*probe).screenshotPortal(), c.screenshotPortal);
        EXPECT_EQ((*probe).pasteWay(), c.paste);
        // What bundles are told (the clipboard's auto-paste row) follows the same way.
        EXPECT_EQ((*probe).desktopFacts().canPaste, c.paste != Way::copyOnly);
    }
}

}  // namespace
}  // namespace zent::shell
