/*
 * Runs one portal request as an object that owns itself: call creates it, and finish schedules its
 * deletion. Three things can end it: the Response signal, an error from the method call, or the
 * timer. All of them go through finish, where done_ lets the first one through.
 */
#include "Portal/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <atomic>

namespace zent::shell {

const QString PortalRequest::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalRequest::objectPath = QStringLiteral("/org/freedesktop/portal/desktop");

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Where the portal puts the request of this token: the caller's unique name without the
// colon and with dots as underscores.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    // Sender ":1.42" with token "zent7" ends the path in "1_42/zent7".
    QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

}  // namespace

QString PortalRequest::newToken() {
    // Session and request tokens share this counter, so a first CreateSession may use zent1 for
    // its session and zent2 for its handle.
    static std::atomic<unsigned> count{0};
    return QStringLiteral("zent%1").arg(++count);
}

PortalRequest::PortalRequest(QDBusConnection bus, Reply reply) : bus_(std::move(bus)), reply_(std::move(reply)) {}

void PortalRequest::call(QDBusConnection bus, const QString& interface, const QString& method, QVariantList arguments,
                         QVariantMap options, Reply reply, int timeoutMs) {
    // Here reply runs before call returns, so a caller must have its state ready beforehand.
    if (!bus.isConnected()) return reply({std::nullopt, QStringLiteral("no session bus")});
    auto* request = new PortalRequest(bus, std::move(reply));
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    request->listen(requestPath(bus, token));
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interface, method);
    arguments.append(options);
    message.setArguments(arguments);
    QTimer::singleShot(timeoutMs, request, [request, method] {
        request->finish({std::nullopt, method + QStringLiteral(": the portal did not answer in time")});
    });
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, method](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // Every interface used here takes handle_token: the answer comes at the path listened to.
        QDBusPendingReply<QDBusObjectPath> handle = *call;
        // Success only means the request was accepted; its results still have to come through
        // Response.
        if (handle.isError()) request->finish({std::nullopt, method + ": " + handle.error().message()});
    });
}

void PortalRequest::listen(const QString& path) {
    listening_ = path;
    bus_.connect(service, path, requestInterface, QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
}

void PortalRequest::response(uint code, const QVariantMap& results) {
    // 0: granted; 1: the user cancelled; 2: refused or failed.
    if (code == 0) return finish({results, {}});
    finish({std::nullopt, code == 1 ? QStringLiteral("cancelled by the user") : QStringLiteral("refused by the portal")});
}

void PortalRequest::finish(const PortalAnswer& answer) {
    // The object lives on until the event loop deletes it, so a late timer or error can still get
    // here.
    if (done_) return;
    done_ = true;
    bus_.disconnect(service, listening_, requestInterface, QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
    // Moved to a local so that the callback and its captures go when finish returns, not with the
    // deferred deletion.
    Reply reply = std::move(reply_);
    deleteLater();
    reply(answer);
}

}  // namespace zent::shell
