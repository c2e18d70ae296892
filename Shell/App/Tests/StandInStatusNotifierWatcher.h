#pragma once
// A tray on D-Bus as the tests need one: a StatusNotifierWatcher on a connection of its own
// (closing it is the watcher going away) that notes each item registered, and a host connection
// that calls the item and hears its signals.
#include "ZentKit/Tests/TestApp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zent::shell {

class StandInStatusNotifierWatcher : public QDBusVirtualObject {
public:
    StandInStatusNotifierWatcher(const std::string& address, const QString& connectionName)
        : name_(connectionName), bus_(QDBusConnection::connectToBus(QString::fromStdString(address), connectionName)) {
        if (!bus_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this) ||
            !bus_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
            throw std::runtime_error("cannot take the watcher's name");
    }
    ~StandInStatusNotifierWatcher() override {
        bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(name_);
    }

    // The services items registered, in order.
    QStringList registered;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("RegisterStatusNotifierItem") || message.signature() != QStringLiteral("s"))
            return false;
        registered << message.arguments().at(0).toString();
        return connection.send(message.createReply());
    }

private:
    QString name_;
    QDBusConnection bus_;
};

// Calls on the bus and waits for the answer with the event loop running: the item answers on
// this thread.
inline QDBusMessage callAndWait(QDBusConnection& bus, const QDBusMessage& call) {
    QDBusPendingCall pending = bus.asyncCall(call);
    EXPECT_TRUE(zent::test::waitUntil([&] { return pending.isFinished(); }, 20000)) << call.member().toStdString();
    return pending.reply();
}

inline QDBusMessage callItem(QDBusConnection& bus, const QString& service, const QString& member, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"), member);
    call.setArguments(args);
    return callAndWait(bus, call);
}

inline QVariant itemProperty(QDBusConnection& bus, const QString& service, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = callAndWait(bus, call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

}  // namespace zent::shell
