/*
 * Puts one tray icon on D-Bus by answering the raw messages sent to its path. The constructor
 * exports the item and its menu on a connection of its own, takes the bus name, and only then
 * calls the watcher, so a tray that reads back at once finds everything in place. From there the
 * tray pulls: a setter stores the new value and sends a bare signal, and the tray's Get or GetAll
 * travels through Object to handle() and on to property(). Clicks come in by the same route and
 * leave as the activated signal.
 */
#include "StatusNotifierItem.h"

#include "DBusMenuExporter.h"
#include "TrayIconSizes.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QMenu>

#include <atomic>
#include <iostream>
#include <stdexcept>

namespace zent::shell {
namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// What GetAll reports. The list stands apart from the branches of property() and the XML of
// introspect(), so a new property goes into all three: one left out here would still be answered
// by Get but be absent from GetAll.
const char* const propertyNames[] = {"Category", "Id",       "Title",   "Status",     "WindowId",
                                     "IconName", "IconPixmap", "ToolTip", "ItemIsMenu", "Menu"};

// A name of its own for each item: a tray finds an item by its name, at the one path items use.
QString nextServiceName() {
    // Raised before use, so process 4242 names its first item ...-4242-1 and its second
    // ...-4242-2. Being atomic, it gives no number twice even when items are made on several
    // threads.
    static std::atomic<int> count{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

}  // namespace

// Receives the bus messages for the item's path and passes them on unparsed. The item owns it, so
// the plain back pointer stays valid for as long as this object exists.
class StatusNotifierItem::Object : public QDBusVirtualObject {
public:
    explicit Object(StatusNotifierItem* item) : item_(item) {}
    // Description only: nothing here is wired to the code that answers. The signatures must match
    // what the stream operators write, a(iiay) for the list of pixmaps and (sa(iiay)ss) for the
    // tooltip, or a tray that trusts the XML misreads the values.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierItem\">"
            "<property name=\"Category\" type=\"s\" access=\"read\"/>"
            "<property name=\"Id\" type=\"s\" access=\"read\"/>"
            "<property name=\"Title\" type=\"s\" access=\"read\"/>"
            "<property name=\"Status\" type=\"s\" access=\"read\"/>"
            "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
            "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
            "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
            "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
            "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
            "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
            "<method name=\"ContextMenu\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"Activate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"SecondaryActivate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
            "<method name=\"Scroll\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
            "<signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/>"
            "</interface>");
    }
    // False makes Qt answer the caller with a D-Bus error, so handle() returns it just for what it
    // has not answered itself.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override { return item_->handle(message); }

private:
    StatusNotifierItem* item_;
};

// The initialisers lean on the order of the members in the class: service_ comes before bus_,
// which uses it as the name of the Qt connection, and bus_ before menu_, which is exported on it.
// The same string is later taken as the name on the bus.
StatusNotifierItem::StatusNotifierItem(const QString& id, QObject* parent, const QString& busAddress)
    : TrayItem(parent),
      id_(id),
      service_(nextServiceName()),
      bus_(busAddress.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, service_)
                                : QDBusConnection::connectToBus(busAddress, service_)),
      object_(std::make_unique<Object>(this)),
      menu_(std::make_unique<DBusMenuExporter>(bus_, menuPath)) {
    // Comes before the item can be asked anything: Qt cannot marshal a QVariant holding pixmaps or
    // a tooltip until their types are registered.
    registerStatusNotifierTypes();
    if (!bus_.isConnected()) {
        // A constructor that throws never reaches the destructor, and Qt keeps named connections
        // in a table of its own, so the entry is removed by hand here and in the next failure
        // branch.
        QDBusConnection::disconnectFromBus(service_);
        throw std::runtime_error("StatusNotifierItem: no session bus");
    }
    // The paths come before the name, and || keeps that order: whoever sees the name appear finds
    // both objects answering. The first failure skips the rest.
    if (!bus_.registerVirtualObject(itemPath, object_.get()) || !bus_.registerVirtualObject(menuPath, menu_.get()) ||
        !bus_.registerService(service_)) {
        QDBusConnection::disconnectFromBus(service_);
        throw std::runtime_error("StatusNotifierItem: cannot export " + service_.toStdString());
    }
    // A watcher that (re)starts knows no item: each registers with it again.
    auto* watcher = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    // Runs both when a watcher leaves (the new owner is empty) and when one arrives. The flag
    // falls in both cases, since a new watcher has not accepted the item yet; the call goes out
    // only when there is someone to receive it.
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                registered_ = false;
                if (!owner.isEmpty()) registerWithWatcher();
            });
    // The service watcher reports changes only, so a tray that was already running has to be
    // called here.
    registerWithWatcher();
}

// Both paths are withdrawn in the body, while object_ and menu_ still exist; the members are
// destroyed only afterwards.
StatusNotifierItem::~StatusNotifierItem() {
    bus_.unregisterObject(itemPath);
    bus_.unregisterObject(menuPath);
    // Closing the connection drops the name: the tray removes the item.
    QDBusConnection::disconnectFromBus(service_);
}

// Asks without blocking, so a slow tray does not hold up the GUI. registered_ turns true only when
// the answer arrives without an error. The pending call is a child of the item, which is also the
// context of the connection, so an answer that comes after the item is gone runs nothing.
void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (!done->isError()) {
            registered_ = true;
            return;
        }
        // No watcher yet: the one that comes is registered with when it does.
        const QString error = done->error().name();
        // These two errors just mean that nobody owns the watcher's name, which is normal on a
        // desktop without a tray. Any other error came despite a watcher and is worth a line on
        // stderr.
        if (error != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") &&
            error != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
            std::cerr << "zent-shell: the tray's watcher refused the tray item: " << done->error().message().toStdString()
                      << "\n";
    });
}

// Converts all sizes now, so that each later read just hands out the stored list. Unlike the
// tooltip, the picture is not compared with the old one: every call makes the tray read again.
void StatusNotifierItem::setPicture(const QImage& picture) {
    pixmaps_.clear();
    for (const QImage& each : trayPictureSizes(picture, 0)) pixmaps_ << StatusNotifierPixmap::from(each);
    announce(QStringLiteral("NewIcon"));
}

void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == toolTip_) return;
    toolTip_ = text;
    announce(QStringLiteral("NewToolTip"));
}

// The menu serves two kinds of tray: menu_ exports it to those that draw it themselves, and
// contextMenu_ is kept for those that call ContextMenu. The latter is a QPointer, so it becomes
// null if the menu is deleted elsewhere.
void StatusNotifierItem::setContextMenu(QMenu* menu) {
    contextMenu_ = menu;
    menu_->setMenu(menu);
}

// The signal carries no value; the tray asks for the property in return. Callers therefore store
// the new value before they announce it.
void StatusNotifierItem::announce(const QString& signal) {
    bus_.send(QDBusMessage::createSignal(itemPath, itemInterface, signal));
}

// An invalid QVariant means an unknown name, and handle() turns it into an error for Get. A
// property with nothing to tell must still return a typed value, as IconName does.
QVariant StatusNotifierItem::property(const QString& name) const {
    if (name == QStringLiteral("Category")) return QStringLiteral("ApplicationStatus");
    if (name == QStringLiteral("Id")) return id_;
    if (name == QStringLiteral("Title")) return QStringLiteral("Zent");
    if (name == QStringLiteral("Status")) return QStringLiteral("Active");
    if (name == QStringLiteral("WindowId")) return 0;
    if (name == QStringLiteral("IconName")) return QString();
    if (name == QStringLiteral("IconPixmap")) return QVariant::fromValue(pixmaps_);
    // The text travels in the title field; the icon name, the pictures and the body stay empty.
    if (name == QStringLiteral("ToolTip")) return QVariant::fromValue(StatusNotifierToolTip{{}, {}, toolTip_, {}});
    if (name == QStringLiteral("ItemIsMenu")) return false;
    if (name == QStringLiteral("Menu")) return QVariant::fromValue(QDBusObjectPath(menuPath));
    return {};
}

// Sorts first by interface, then by member and signature. The signature check is what makes the
// indexing of args below valid: "ss" guarantees two strings, "ii" two integers.
bool StatusNotifierItem::handle(const QDBusMessage& message) {
    const QString member = message.member(), signature = message.signature();
    const QVariantList args = message.arguments();
    if (message.interface() == propertiesInterface) {
        // Asking for another interface's properties is not treated alike: GetAll then yields an
        // empty map, Get an error.
        const bool ours = !args.isEmpty() && args[0].toString() == itemInterface;
        if (member == QStringLiteral("GetAll") && signature == QStringLiteral("s")) {
            QVariantMap all;
            if (ours)
                for (const char* name : propertyNames) all.insert(QLatin1String(name), property(QLatin1String(name)));
            return bus_.send(message.createReply(all));
        }
        if (member == QStringLiteral("Get") && signature == QStringLiteral("ss")) {
            const QVariant value = ours ? property(args[1].toString()) : QVariant();
            if (!value.isValid())
                return bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                          QStringLiteral("no such property")));
            // Get is declared to return a variant, so the value is wrapped once more; unwrapped it
            // would go out under its own type and not fit the caller's signature.
            return bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        // Set ends here too, since every property is read-only.
        return false;
    }
    // The tray's call is answered first: what a click does is not the tray's to wait for.
    if (signature == QStringLiteral("ii") || (member == QStringLiteral("Scroll") && signature == QStringLiteral("is"))) {
        if (member == QStringLiteral("Activate")) {
            bus_.send(message.createReply());
            emit activated(QSystemTrayIcon::Trigger);
            return true;
        }
        if (member == QStringLiteral("SecondaryActivate")) {
            bus_.send(message.createReply());
            emit activated(QSystemTrayIcon::MiddleClick);
            return true;
        }
        if (member == QStringLiteral("ContextMenu")) {
            bus_.send(message.createReply());
            // A tray that draws no menu of its own asks us to, where its pointer is.
            if (contextMenu_) contextMenu_->popup(QPoint(args[0].toInt(), args[1].toInt()));
            emit activated(QSystemTrayIcon::Context);
            return true;
        }
        // Acknowledged so that the tray sees no error, but nothing is emitted: scrolling over the
        // icon has no effect.
        if (member == QStringLiteral("Scroll")) return bus_.send(message.createReply());
    }
    return false;
}

}  // namespace zent::shell
