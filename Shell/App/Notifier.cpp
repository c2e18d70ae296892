#include "Notifier.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariantMap>

namespace zent::shell {

Notifier::Notifier(std::function<void(const QString&, const QString&)> fallback) : fallback_(std::move(fallback)) {}

bool Notifier::notify(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface service("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", bus);
        if (service.isValid()) {
            // Bodies may carry markup on some servers: the text is the module's, so escape it.
            QDBusReply<uint> reply = service.call("Notify", QStringLiteral("Zent"), 0u, QString(), title,
                                                  body.toHtmlEscaped(), QStringList(), QVariantMap(), -1);
            if (reply.isValid()) return true;
        }
    }
    if (fallback_) fallback_(title, body);
    return false;
}

}  // namespace zent::shell
