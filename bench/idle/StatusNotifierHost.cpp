// A tray of the D-Bus kind (StatusNotifierItem), as KDE's panel or GNOME's AppIndicator extension
// runs one on the session bus: the watcher that items register with, and a host that reads an
// item's picture and tooltip each time the item says they changed, as those panels do. Says
// "registered <item>" on stderr for each item and, when killed (SIGTERM), how many pictures it
// read; runs until then.
//   status-notifier-host
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Serves both as the interface in the signal matches and as the first argument of each property
// read, so the two stay in step.
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// Reads what the panel draws: the picture on NewIcon, the tooltip on NewToolTip.
class Host : public QObject {
    Q_OBJECT
public:
    // Subscribes before the first reads, so a change that comes in between still brings a signal
    // and another read. The first picture read counts too: an item that never sends NewIcon adds
    // one to picturesRead.
    void add(const QString& service, const QString& path) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(service, path, itemInterface, QStringLiteral("NewIcon"), this, SLOT(newIcon(QDBusMessage)));
        bus.connect(service, path, itemInterface, QStringLiteral("NewToolTip"), this, SLOT(newToolTip(QDBusMessage)));
        read(service, path, QStringLiteral("IconPixmap"));
        read(service, path, QStringLiteral("ToolTip"));
    }
    int picturesRead = 0;

public slots:
    // The message of a signal carries the sender's unique bus name and object path, so one slot
    // serves every item without a table of them.
    void newIcon(const QDBusMessage& signal) { read(signal.service(), signal.path(), QStringLiteral("IconPixmap")); }
    void newToolTip(const QDBusMessage& signal) { read(signal.service(), signal.path(), QStringLiteral("ToolTip")); }

private:
    // The call is asynchronous and its reply is dropped: the item still has to produce the value,
    // while this process stays free for further signals. The count goes up as the request is sent,
    // not when an answer arrives.
    void read(const QString& service, const QString& path, const QString& property) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << itemInterface << property;
        QDBusConnection::sessionBus().asyncCall(get);
        if (property == QStringLiteral("IconPixmap")) ++picturesRead;
    }
};

// As a virtual object it gets the calls to its path in handleMessage as raw messages, without
// slots or an adaptor. The introspection text is therefore written by hand and must be kept in
// step with the members and property types handled here.
class Watcher : public QDBusVirtualObject {
public:
    explicit Watcher(Host& host) : host_(host) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "</interface>");
    }

    // Returning true tells Qt that the call was answered here; false leaves it unhandled, as for
    // an unknown member or a wrong number of arguments.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QStringLiteral("RegisterStatusNotifierItem") && args.size() == 1) {
            // An item names its service, or its object path on the caller's connection.
            QString name = args[0].toString(), service = name, path = QStringLiteral("/StatusNotifierItem");
            // For example, "/tray/one" from the caller ":1.42" is listed as ":1.42/tray/one",
            // while "org.example.Item" becomes "org.example.Item/StatusNotifierItem".
            if (name.startsWith('/')) service = message.service(), path = name;
            items_ << service + path;
            std::fprintf(stderr, "registered %s\n", qPrintable(service + path));
            host_.add(service, path);
            connection.send(message.createReply());
            QDBusMessage registered = QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), watcherInterface,
                                                                 QStringLiteral("StatusNotifierItemRegistered"));
            registered << service + path;
            connection.send(registered);
            return true;
        }
        if (member == QStringLiteral("RegisterStatusNotifierHost")) return connection.send(message.createReply());
        if (member == QStringLiteral("Get") && args.size() == 2) {
            // The arguments of Get are the interface, then the property name.
            QVariant value = property(args[1].toString());
            if (!value.isValid()) return false;
            // Get must reply with a D-Bus variant, hence the wrapper; the values of the map in
            // GetAll are marshalled as variants by Qt itself.
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        if (member == QStringLiteral("GetAll")) {
            QVariantMap all;
            for (const char* name : {"RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered", "ProtocolVersion"})
                all[name] = property(name);
            return connection.send(message.createReply(all));
        }
        return false;
    }

private:
    QVariant property(const QString& name) const {
        if (name == QStringLiteral("IsStatusNotifierHostRegistered")) return true;
        if (name == QStringLiteral("ProtocolVersion")) return 0;
        if (name == QStringLiteral("RegisteredStatusNotifierItems")) return items_;
        // An invalid QVariant stands for an unknown name, which Get turns into an unhandled call.
        return {};
    }

    // Not owned: the host must outlive the watcher, so main declares it first.
    Host& host_;
    QStringList items_;
};

// Global because the signal handler, a lambda without captures, has to reach it: the handler
// writes to end 1, the event loop watches end 0.
int stopPipe[2];

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Host host;
    Watcher watcher(host);
    // The object goes up before the name is claimed, so a client that sees the name appear finds
    // the object there. A failure of either, such as another watcher owning the name, ends the
    // program with 1.
    if (!bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "status-notifier-host: cannot take the watcher's name\n");
        return 1;
    }
    // The panel's own host, as the watcher's clients expect to find one.
    bus.registerService(QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid()));
    std::fprintf(stderr, "watching\n");
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe);
    // A signal handler may call only async-signal-safe functions such as write, so printing and
    // quitting wait for the event loop. The negation keeps the compiler from warning about the
    // unused result.
    std::signal(SIGTERM, [](int) { (void)!::write(stopPipe[1], "x", 1); });
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        std::fprintf(stderr, "pictures read: %d\n", host.picturesRead);
        app.quit();
    });
    return app.exec();
}

#include "StatusNotifierHost.moc"
