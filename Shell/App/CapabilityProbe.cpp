#include "CapabilityProbe.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <algorithm>

namespace zent::shell {

namespace {

// A portal that never answers costs this long, once.
constexpr int desktopQuestionTimeoutMs = 5000;

}  // namespace

const std::vector<QString>& CapabilityProbe::portalInterfaces() {
    static const std::vector<QString> interfaces{
        QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QStringLiteral("org.freedesktop.portal.Settings")};
    return interfaces;
}

CapabilityProbe::CapabilityProbe(Session session, std::optional<std::vector<WaylandConnection::Global>> globals, QObject* parent)
    : QObject(parent), session_(std::move(session)), globals_(std::move(globals)) {}

CapabilityProbe::Session CapabilityProbe::currentSession() {
    return {qEnvironmentVariable("XDG_SESSION_TYPE"), QGuiApplication::platformName(),
            !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty(), qEnvironmentVariable("XDG_CURRENT_DESKTOP")};
}

void CapabilityProbe::askDesktop(QDBusConnection bus) {
    if (!bus.isConnected()) return;
    for (const QString& interface : portalInterfaces()) askPortal(bus, interface);
    askTrayWatcher(bus);
}

void CapabilityProbe::askPortal(QDBusConnection bus, const QString& interface) {
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                      QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << interface << QStringLiteral("version");
    ++portalQuestionsOpen_;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, desktopQuestionTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, interface](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<QDBusVariant> reply = *call;
        // No answer means no such interface: the portal is absent, lacks it, or hangs.
        if (!reply.isError()) portals_[interface] = reply.value().variant().toUInt();
        --portalQuestionsOpen_;
        call->deleteLater();
    });
}

void CapabilityProbe::askTrayWatcher(QDBusConnection bus) {
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QStringLiteral("org.kde.StatusNotifierWatcher");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, desktopQuestionTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<bool> reply = *call;
        trayWatcher_ = !reply.isError() && reply.value();
        call->deleteLater();
    });
}

bool CapabilityProbe::nativeWayland() const { return session_.qtPlatform.startsWith(QLatin1String("wayland")); }

bool CapabilityProbe::xwayland() const {
    return session_.qtPlatform == QLatin1String("xcb") && (session_.type == QLatin1String("wayland") || session_.waylandDisplay);
}

bool CapabilityProbe::canPaste() const { return session_.qtPlatform == QLatin1String("xcb") && !xwayland(); }

bool CapabilityProbe::offersGlobal(const std::string& interface) const {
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

QString CapabilityProbe::hotkeyNote(bool canGrab) const {
    if (canGrab) return {};
    if (nativeWayland())
        return QStringLiteral("Wayland 桌面:全局快捷键需经桌面门户的 GlobalShortcuts 接口登记,本程序尚未支持;"
                              "请从托盘菜单或面板上的按钮使用这些功能。");
    return QStringLiteral("此桌面不支持全局快捷键;请从托盘菜单或面板上的按钮使用这些功能。");
}

bool CapabilityProbe::wantsGnomeExtension() const {
    const bool gnome = session_.desktop.split(':').contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
    return gnome && (nativeWayland() || xwayland()) && clipboardWatch().empty();
}

QString CapabilityProbe::clipboardNote() const {
    if (wantsGnomeExtension() && gnomeExtension_ != true)
        return QStringLiteral("GNOME 不让其他程序看到复制的内容:启用 Zent 的 GNOME Shell 扩展后,才能记录在其他程序中的复制。"
                              "请运行 gnome-extensions enable %1(刚安装时先注销并重新登录)。")
            .arg(QString::fromLatin1(gnomeExtensionUuid));
    return {};
}

ZentDesktopFacts CapabilityProbe::desktopFacts() const {
    return {nativeWayland() || xwayland(), session_.qtPlatform == QLatin1String("xcb") && !xwayland(), canPaste(), clipboardNote(), nativeWayland()};
}

JSONValue CapabilityProbe::report() const {
    JSONObject globals;
    if (globals_)
        for (const WaylandConnection::Global& global : *globals_) globals.set(global.interface, global.version);
    JSONObject portals;
    for (const auto& [interface, version] : portals_) portals.set(interface.toStdString(), version);
    std::string watch = clipboardWatch();
    if (watch.empty() && wantsGnomeExtension() && gnomeExtension_ == true) watch = "gnome-extension";
    return JSONValue::object({{"sessionType", session_.type.toStdString()},
                              {"qtPlatform", session_.qtPlatform.toStdString()},
                              {"nativeWayland", nativeWayland()},
                              {"xwayland", xwayland()},
                              {"canPaste", canPaste()},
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
