#include "TrayDocking.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>

namespace zent::shell {

bool trayDocksByXEmbed() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The same question Qt asks before it chooses its D-Bus tray.
    return !bus.isConnected() || !bus.interface() ||
           !bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

}  // namespace zent::shell
