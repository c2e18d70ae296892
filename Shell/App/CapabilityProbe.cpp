/*
 * Works out how the shell can take hotkeys, capture, paste and watch the clipboard in the running
 * desktop session. It combines the session's environment, the Wayland globals handed in at
 * construction, and D-Bus answers that arrive later. askDesktop sends the questions without
 * blocking; the replies fill portals_ and trayWatcher_, and the functions waiting for the portals
 * run when the last portal question closes. The predicates, notes and report are computed from
 * this state on every call, so an answer that rests on a portal can change until then.
 */
#include "CapabilityProbe.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <algorithm>
#include <utility>

namespace zent::shell {

namespace {

// A portal that never answers costs this long, once.
constexpr int desktopQuestionTimeoutMs = 5000;

const char* pasteWayName(CapabilityProbe::PasteWay way) {
    // There is no default, so compilers can warn when a new way has no name here; copyOnly leaves
    // the switch for the shared return.
    switch (way) {
    case CapabilityProbe::PasteWay::x11Keys: return "x11-keys";
    case CapabilityProbe::PasteWay::virtualKeyboard: return "virtual-keyboard";
    case CapabilityProbe::PasteWay::remoteDesktop: return "remote-desktop";
    case CapabilityProbe::PasteWay::copyOnly: break;
    }
    return "copy-only";
}

}  // namespace

// Only these interfaces are asked about, and their names are the keys of portals_: portalVersion()
// of a name not listed here stays 0.
const std::vector<QString>& CapabilityProbe::portalInterfaces() {
    static const std::vector<QString> interfaces{
        QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QStringLiteral("org.freedesktop.portal.Settings")};
    return interfaces;
}

CapabilityProbe::CapabilityProbe(Session session, std::optional<std::vector<WaylandConnection::Global>> globals, QObject* parent)
    : QObject(parent), session_(std::move(session)), globals_(std::move(globals)) {}

CapabilityProbe::Session CapabilityProbe::currentSession() {
    // Needs the QGuiApplication to exist, as the platform name comes from it. An unset variable
    // reads as an empty string.
    return {qEnvironmentVariable("XDG_SESSION_TYPE"), QGuiApplication::platformName(),
            !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty(), qEnvironmentVariable("XDG_CURRENT_DESKTOP")};
}

void CapabilityProbe::askDesktop(QDBusConnection bus) {
    // Without a bus no reply will come, so the portals count as known with every version 0;
    // otherwise the waiting functions would never run. The tray watcher stays unknown.
    if (!bus.isConnected()) {
        portalsKnown_ = true;
        for (auto& fn : std::exchange(whenPortalsKnown_, {})) fn();
        return;
    }
    // Each call raises the open count at once, while replies are handled later from the event
    // loop, so the count cannot fall to zero between two questions.
    for (const QString& interface : portalInterfaces()) askPortal(bus, interface);
    askTrayWatcher(bus);
}

// Runs fn inside this call when the answers are in, else once when they are; callers must cope
// with both.
void CapabilityProbe::whenPortalsKnown(std::function<void()> fn) {
    if (portalsKnown_) fn();
    else whenPortalsKnown_.push_back(std::move(fn));
}

// 0 stands for absent, failed and not yet answered alike, which is why the callers test for at
// least 1.
unsigned CapabilityProbe::portalVersion(const QString& interface) const {
    auto it = portals_.find(interface);
    return it == portals_.end() ? 0 : it->second;
}

bool CapabilityProbe::shortcutsPortal() const {
    // Hotkeys taken by the GNOME extension win even where the portal exists.
    return waylandSession() && !gnomeHotkeys() && portalVersion(QStringLiteral("org.freedesktop.portal.GlobalShortcuts")) >= 1;
}

bool CapabilityProbe::screenshotPortal() const {
    return waylandSession() && portalVersion(QStringLiteral("org.freedesktop.portal.Screenshot")) >= 1;
}

// The first way that works wins. A Wayland session with wl_seat but no virtual keyboard manager,
// and RemoteDesktop at version 2, gives remoteDesktop; before that portal has answered, the same
// session gives copyOnly.
CapabilityProbe::PasteWay CapabilityProbe::pasteWay() const {
    if (canPaste()) return PasteWay::x11Keys;
    if (!waylandSession()) return PasteWay::copyOnly;
    if (offersGlobal("wl_seat") && offersGlobal("zwp_virtual_keyboard_manager_v1")) return PasteWay::virtualKeyboard;
    // Its keyboard arrived with version 1 of the interface, its kept consent with version 2.
    if (portalVersion(QStringLiteral("org.freedesktop.portal.RemoteDesktop")) >= 1) return PasteWay::remoteDesktop;
    return PasteWay::copyOnly;
}

void CapabilityProbe::askPortal(QDBusConnection bus, const QString& interface) {
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                      QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << interface << QStringLiteral("version");
    ++portalQuestionsOpen_;
    // The probe is both the watcher's parent and the connection's context, so destroying it with a
    // question open means the handler never runs on a dead object.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, desktopQuestionTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, interface](QDBusPendingCallWatcher* call) {
        // Properties.Get wraps its result in a variant, hence the two steps from the reply to the
        // number.
        QDBusPendingReply<QDBusVariant> reply = *call;
        // No answer means no such interface: the portal is absent, lacks it, or hangs.
        if (!reply.isError()) portals_[interface] = reply.value().variant().toUInt();
        // The watcher is still emitting its signal here, so it may not be deleted directly.
        call->deleteLater();
        // Failed questions are counted off as well, or one missing portal would hold back the
        // waiting functions for good.
        if (--portalQuestionsOpen_ == 0) {
            portalsKnown_ = true;
            // The list is emptied before the functions run, so each runs once; one that calls
            // whenPortalsKnown again is served at once, as the flag is already set.
            for (auto& fn : std::exchange(whenPortalsKnown_, {})) fn();
        }
    });
}

// Asks the bus itself whether the name is owned, which does not start the service. It is not
// counted among the portal questions, so its answer may come after the portals are known.
void CapabilityProbe::askTrayWatcher(QDBusConnection bus) {
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QStringLiteral("org.kde.StatusNotifierWatcher");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, desktopQuestionTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<bool> reply = *call;
        // An error counts as no watcher; the value is unset only until the reply or time-out.
        trayWatcher_ = !reply.isError() && reply.value();
        call->deleteLater();
    });
}

bool CapabilityProbe::nativeWayland() const { return session_.qtPlatform.startsWith(QLatin1String("wayland")); }

// An X11 client inside a Wayland session. Either sign is enough: with the session type unset, a
// WAYLAND_DISPLAY still marks it.
bool CapabilityProbe::xwayland() const {
    return session_.qtPlatform == QLatin1String("xcb") && (session_.type == QLatin1String("wayland") || session_.waylandDisplay);
}

bool CapabilityProbe::canPaste() const { return session_.qtPlatform == QLatin1String("xcb") && !xwayland(); }

bool CapabilityProbe::offersGlobal(const std::string& interface) const {
    // Without a list of globals every interface counts as not offered.
    return globals_ && std::any_of(globals_->begin(), globals_->end(),
                                   [&](const WaylandConnection::Global& g) { return g.interface == interface; });
}

std::string CapabilityProbe::clipboardWatch() const {
    // Data control needs a seat to watch; the standard protocol goes first.
    if (!offersGlobal("wl_seat")) return {};
    for (const char* global : {"ext_data_control_manager_v1", "zwlr_data_control_manager_v1"})
        if (offersGlobal(global)) return global;
    return {};
}

// The order of the cases matters: the extension and the portal make the grab state irrelevant, so
// they are asked first. An empty note means there is nothing to explain.
QString CapabilityProbe::hotkeyNote(bool canGrab) const {
    if (gnomeHotkeys()) return QStringLiteral("快捷键由 Zent 的 GNOME Shell 扩展抓取,在任何窗口中都有效。");
    if (shortcutsPortal())
        return QStringLiteral("快捷键由桌面分配:每个动作右侧是桌面实际绑定的按键,可在桌面自己的快捷键设置中更改。");
    const QString bindCommands = QStringLiteral("请在桌面自己的快捷键设置里把按键绑定到各动作下方的命令。");
    if (xwayland() && canGrab)
        return QStringLiteral("XWayland:这里设置的按键只在 X11 窗口有焦点时有效;要在任何窗口中使用,") + bindCommands;
    // Has to follow the XWayland case, where grabs succeed too but do not reach every window.
    if (canGrab) return {};
    if (waylandSession()) return QStringLiteral("此桌面没有全局快捷键门户:") + bindCommands;
    return QStringLiteral("此桌面不支持全局快捷键;请从托盘菜单或面板上的按钮使用这些功能。");
}

bool CapabilityProbe::wantsGnomeExtension() const {
    // The variable is a colon-separated list: "ubuntu:GNOME" splits into two names and matches,
    // whereas a name that merely contains GNOME does not.
    const bool gnome = session_.desktop.split(':').contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
    return gnome && (nativeWayland() || xwayland()) && clipboardWatch().empty();
}

QString CapabilityProbe::clipboardNote() const {
    // An extension state not yet known is unequal to true as well, so the note shows until the
    // extension is reported as on.
    if (wantsGnomeExtension() && gnomeExtension_ != true)
        return QStringLiteral("GNOME 不让其他程序看到复制的内容:启用 Zent 的 GNOME Shell 扩展后,才能记录在其他程序中的复制。"
                              "请运行 gnome-extensions enable %1(刚安装时先注销并重新登录)。")
            .arg(QString::fromLatin1(gnomeExtensionUuid));
    return {};
}

ZentDesktopFacts CapabilityProbe::desktopFacts() const {
    // A bundle asks whether a paste can reach the window in front, by whichever way the shell has.
    return {nativeWayland() || xwayland(), session_.qtPlatform == QLatin1String("xcb") && !xwayland(),
            pasteWay() != PasteWay::copyOnly, clipboardNote(), nativeWayland()};
}

JSONValue CapabilityProbe::report() const {
    JSONObject globals;
    if (globals_)
        for (const WaylandConnection::Global& global : *globals_) globals.set(global.interface, global.version);
    JSONObject portals;
    for (const auto& [interface, version] : portals_) portals.set(interface.toStdString(), version);
    std::string watch = clipboardWatch();
    // Named only when no data-control global is offered and the extension is on; if the name is
    // still empty after this, the report falls back to "qt-clipboard".
    if (watch.empty() && wantsGnomeExtension() && gnomeExtension_ == true) watch = "gnome-extension";
    // The tray watcher and the extension have three states here: true, false, and an empty value
    // while nothing is known.
    return JSONValue::object({{"sessionType", session_.type.toStdString()},
                              {"qtPlatform", session_.qtPlatform.toStdString()},
                              {"nativeWayland", nativeWayland()},
                              {"xwayland", xwayland()},
                              {"canPaste", canPaste()},
                              {"pasteWay", pasteWayName(pasteWay())},
                              {"hotkeysThrough", gnomeHotkeys() ? "gnome-extension" : shortcutsPortal() ? "portal" : "grabs"},
                              {"captureThrough", screenshotPortal() ? "portal" : waylandSession() ? "none" : "x11"},
                              {"waylandConnected", globals_.has_value()},
                              {"waylandGlobals", JSONValue(std::move(globals))},
                              {"portals", JSONValue(std::move(portals))},
                              {"portalsAnswered", portalQuestionsOpen_ == 0},
                              {"trayWatcher", trayWatcher_ ? JSONValue(*trayWatcher_) : JSONValue()},
                              {"gnomeExtension", gnomeExtension_ ? JSONValue(*gnomeExtension_) : JSONValue()},
                              {"clipboardNote", clipboardNote().toStdString()},
                              {"clipboardWatch", watch.empty() ? std::string("qt-clipboard") : watch}});
}

}  // namespace zent::shell
