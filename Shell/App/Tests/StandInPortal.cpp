/*
 * Plays the desktop portal for the shell from one virtual object on the test's bus. A call enters
 * through handleMessage, which answers property reads from the version map, refuses interfaces
 * missing from that map and records the rest. A key event gets a plain reply; other calls get the
 * path of a Request, then usually a Response signal on that path. The public members that shape
 * the answers are read while a call is handled, so a test sets them beforehand. The recorded
 * calls, keys and last session are shared between threads under mutex_, and the getters return
 * copies.
 */
#include "StandInPortal.h"

#include "Portal/PortalShortcutList.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QUrl>

namespace zent::shell {

namespace {

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Turns the caller's unique bus name into a path element: ":1.42" becomes "1_42".
QString senderPart(const QDBusMessage& message) {
    return message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// A map received from the bus arrives as an undecoded QDBusArgument and has to be cast; toMap
// covers a plain map. Without arguments the result is empty, and so are the tokens looked up in
// it.
QVariantMap optionsOf(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.isEmpty()) return {};
    const QVariant& last = arguments.last();
    if (last.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(last.value<QDBusArgument>());
    return last.toMap();
}

}  // namespace

StandInPortal::StandInPortal(QDBusConnection bus, std::map<QString, unsigned> versions)
    : bus_(std::move(bus)), versions_(std::move(versions)) {
    registerPortalShortcutList();
    // The object goes up before the name, so a client that sees the name appear finds the object
    // there. The destructor takes them down in the opposite order.
    if (!bus_.registerVirtualObject(desktopPath, this) || !bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        throw std::runtime_error("the stand-in portal could not take its name");
}

StandInPortal::~StandInPortal() {
    bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus_.unregisterObject(desktopPath);
}

std::vector<StandInPortal::Call> StandInPortal::callsOf(const QString& method) const {
    std::lock_guard lock(mutex_);
    std::vector<Call> found;
    for (const Call& call : calls_)
        if (call.method == method) found.push_back(call);
    return found;
}

std::vector<std::pair<int, bool>> StandInPortal::keys() const {
    std::lock_guard lock(mutex_);
    return keys_;
}

QString StandInPortal::lastSession() const {
    std::lock_guard lock(mutex_);
    return lastSession_;
}

void StandInPortal::activate(const QString& id, std::optional<QString> session) {
    QDBusMessage signal = QDBusMessage::createSignal(desktopPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                     QStringLiteral("Activated"));
    // value_or evaluates lastSession() even when a session is given, so this takes mutex_ and must
    // not be called with it held.
    signal << QVariant::fromValue(QDBusObjectPath(session.value_or(lastSession()))) << id << qulonglong(1) << QVariantMap();
    bus_.send(signal);
}

bool StandInPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // The property's name is not looked at: a Get on an offered interface returns its version.
    // These reads return before the recording below, so callsOf does not show them.
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && message.member() == QLatin1String("Get")) {
        auto it = versions_.find(message.arguments().value(0).toString());
        connection.send(it == versions_.end() ? message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such interface"))
                                              : message.createReply(QVariant::fromValue(QDBusVariant(it->second))));
        return true;
    }
    if (!versions_.count(message.interface())) {
        connection.send(message.createErrorReply(QDBusError::UnknownInterface, message.interface()));
        return true;
    }
    // Held while results and newSession run, as they change shared state without locking. The
    // mutex is not recursive: a describeTrigger that called keys(), callsOf() or lastSession()
    // would deadlock. It is released before anything is sent.
    std::unique_lock lock(mutex_);
    calls_.push_back({message.interface(), message.member(), message.arguments()});
    if (message.member() == QLatin1String("NotifyKeyboardKeycode")) {
        // Arguments 2 and 3 are the keycode and the state, so (session, options, 30, 1) is kept as
        // {30, true}.
        keys_.emplace_back(message.arguments().value(2).toInt(), message.arguments().value(3).toUInt() == 1);
        lock.unlock();
        connection.send(message.createReply());
        return true;
    }
    QVariantMap answer = results(message);
    lock.unlock();
    answerRequest(message, answer);
    return true;
}

QString StandInPortal::newSession(const QDBusMessage& message) {
    // With sender ":1.42" and token "s1" the path ends in "session/1_42/s1".
    lastSession_ = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                       .arg(senderPart(message), optionsOf(message).value(QStringLiteral("session_handle_token")).toString());
    return lastSession_;
}

QVariantMap StandInPortal::results(const QDBusMessage& message) {
    const QString method = message.member();
    if (method == QLatin1String("CreateSession")) return {{QStringLiteral("session_handle"), newSession(message)}};
    if (method == QLatin1String("BindShortcuts")) {
        const PortalShortcutList asked = qdbus_cast<PortalShortcutList>(message.arguments().value(1).value<QDBusArgument>());
        // Each bind replaces the whole earlier set. It then falls into the branch below, so it
        // returns the same list as ListShortcuts, ordered by id and not as asked.
        bound_.clear();
        for (const PortalShortcutEntry& entry : asked) {
            QVariantMap kept = entry.properties;
            kept.insert(QStringLiteral("trigger_description"),
                        describeTrigger(entry.id, entry.properties.value(QStringLiteral("preferred_trigger")).toString()));
            bound_[entry.id] = kept;
        }
    }
    if (method == QLatin1String("BindShortcuts") || method == QLatin1String("ListShortcuts")) {
        PortalShortcutList list;
        for (const auto& [id, properties] : bound_) list.push_back({id, properties});
        return {{QStringLiteral("shortcuts"), QVariant::fromValue(list)}};
    }
    if (method == QLatin1String("Screenshot"))
        return {{QStringLiteral("uri"), QUrl::fromLocalFile(screenshotFile).toString()}};
    if (method == QLatin1String("Start"))
        return {{QStringLiteral("devices"), 1u}, {QStringLiteral("restore_token"), restoreToken}};
    return {};
}

void StandInPortal::answerRequest(const QDBusMessage& message, const QVariantMap& results) {
    // Built from the caller's own name and handle_token, so the caller can work out the path and
    // subscribe to Response before it makes the call.
    QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                       .arg(senderPart(message), optionsOf(message).value(QStringLiteral("handle_token")).toString());
    bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    auto answer = answers.find(message.member());
    Answer how = answer == answers.end() ? Answer::grant : answer->second;
    if (how == Answer::never) return;
    QDBusMessage response = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    // Response codes: 0 for grant, 1 for cancel, 2 for refuse. Just a grant carries results; the
    // others send an empty map.
    response << uint(how == Answer::grant ? 0 : how == Answer::cancel ? 1 : 2) << (how == Answer::grant ? results : QVariantMap());
    bus_.send(response);
}

}  // namespace zent::shell
