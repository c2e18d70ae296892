#include "TrayDocking.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>

namespace zent::shell {

TrayKind trayKind() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The same question Qt asks before it chooses its D-Bus tray.
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value())
        return TrayKind::statusNotifier;
    return QGuiApplication::platformName() == QLatin1String("xcb") ? TrayKind::xembed : TrayKind::qt;
}

}  // namespace zent::shell
