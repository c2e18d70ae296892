/*
 * Sends a notification over the session bus without blocking and reports who showed it. A missing
 * bus takes the fallback at once, inside notify; an error reply takes it later, from the event
 * loop.
 */
#include "Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace zent::shell {

Notifier::Notifier(std::function<void(const QString&, const QString&)> fallback, QObject* parent)
    : QObject(parent), fallback_(std::move(fallback)) {}

void Notifier::notify(const QString& title, const QString& body, Shown shown) {
    // Captures by copy, since it may run long after notify has returned.
    auto fellBack = [this, title, body, shown] {
        if (fallback_) fallback_(title, body);
        if (shown) shown(false);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fellBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // Bodies may carry markup on some servers: the text is the module's, so escape it.
    call << QStringLiteral("Zent") << 0u << QString() << title << body.toHtmlEscaped() << QStringList() << QVariantMap() << -1;
    // The watcher belongs to this object: if the notifier is destroyed before the reply, neither
    // the fallback nor shown is called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, shown, fellBack] {
        watcher->deleteLater();
        if (watcher->isError()) fellBack();
        else if (shown) shown(true);
    });
}

}  // namespace zent::shell
