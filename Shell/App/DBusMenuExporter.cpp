/*
 * Answers a tray's D-Bus calls about a QMenu by walking its actions and translating their text,
 * keys and states. Reading a layout hands out the ids that later calls use and begins to watch the
 * submenus it descends into. Changes seen by the event filter raise one flag; announcing them
 * lowers it, raises the revision and sends LayoutUpdated, so that the tray can read again. Clicks
 * come back as ids and trigger the action from the event loop, after the reply. Actions are looked
 * up through QPointer, so the id of a destroyed one counts as unknown.
 */
#include "DBusMenuExporter.h"

#include "DBusMenuTypes.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusMessage>
#include <QTimer>

namespace zent::shell {
namespace {

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// Trays mark the mnemonic with '_': Qt's '&' becomes one, the text's own '_' is doubled and
// "&&" is a plain '&'.
QString trayMnemonics(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            const bool doubled = i + 1 < text.size() && text[i + 1] == u'&';
            out += doubled ? u'&' : u'_';
            // Steps over the second '&' of a pair, which would otherwise be read as a mnemonic of
            // its own: "&Save_as && go" becomes "_Save__as & go".
            i += doubled;
        } else if (text[i] == u'_') {
            out += QStringLiteral("__");
        } else {
            out += text[i];
        }
    }
    return out;
}

// A key as Qt writes it ("Ctrl+Shift+V") in the names trays read: {"Control", "Shift", "V"}.
QStringList trayKeys(const QString& keyText) {
    QStringList keys = keyText.split(u'+');
    // "Ctrl++": the key is the plus itself.
    if (keyText.endsWith(QStringLiteral("++"))) {
        // Splitting "Ctrl++" gives {"Ctrl", "", ""}: the two empty parts go and the plus takes
        // their place, which ends as {"Control", "+"}.
        keys.resize(keys.size() - 2);
        keys << QStringLiteral("+");
    }
    for (QString& key : keys) {
        if (key == QStringLiteral("Ctrl")) key = QStringLiteral("Control");
        else if (key == QStringLiteral("Meta")) key = QStringLiteral("Super");
    }
    return keys;
}

QVariantMap actionProperties(const QAction* action) {
    QVariantMap out;
    if (action->isSeparator()) {
        out[QStringLiteral("type")] = QStringLiteral("separator");
    } else {
        // A menu of ours shows the key after a tab; a tray has a property for it.
        QString text = action->text();
        // "Paste\tCtrl+V" gives the label "Paste" and the shortcut {{"Control", "V"}}. A tab with
        // nothing after it is cut off too, but sets no shortcut.
        if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0) {
            if (const QString keys = text.mid(tab + 1); !keys.isEmpty())
                out[QStringLiteral("shortcut")] = QVariant::fromValue(QList<QStringList>{trayKeys(keys)});
            text.truncate(tab);
        }
        out[QStringLiteral("label")] = trayMnemonics(text);
        if (action->menu<QMenu*>()) out[QStringLiteral("children-display")] = QStringLiteral("submenu");
        if (action->isCheckable()) {
            // A checkable action is drawn as a radio item only when its group is exclusive; one in
            // a group that allows several checks stays a check mark.
            const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
            out[QStringLiteral("toggle-type")] = radio ? QStringLiteral("radio") : QStringLiteral("checkmark");
            out[QStringLiteral("toggle-state")] = action->isChecked() ? 1 : 0;
        }
    }
    // Trays take an item as enabled and visible unless told otherwise.
    if (!action->isEnabled()) out[QStringLiteral("enabled")] = false;
    if (!action->isVisible()) out[QStringLiteral("visible")] = false;
    return out;
}

// An empty list of names asks for every property. Names the item does not have are left out of the
// result without an error.
QVariantMap only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) return properties;
    QVariantMap out;
    for (const QString& name : names)
        if (auto it = properties.find(name); it != properties.end()) out.insert(name, *it);
    return out;
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(QDBusConnection connection, QString path, QObject* parent)
    : QDBusVirtualObject(parent), connection_(std::move(connection)), path_(std::move(path)) {
    registerDBusMenuTypes();
}

// Ids start over with the new menu, but nextId_ runs on: an id the tray still holds from the old
// menu is then unknown and cannot hit an action of the new one. The change is announced for null
// as well, so that the tray drops the old items.
void DBusMenuExporter::setMenu(QMenu* menu) {
    for (const QPointer<QMenu>& each : std::as_const(watched_))
        if (each) each->removeEventFilter(this);
    watched_.clear();
    ids_.clear();
    actions_.clear();
    menu_ = menu;
    if (menu) watch(menu);
    changed();
}

void DBusMenuExporter::watch(QMenu* menu) {
    // Layouts are read again and again, and this keeps a menu in the list once. A destroyed menu
    // leaves a null entry, so a new menu at the same address is not mistaken for it.
    if (watched_.contains(menu)) return;
    menu->installEventFilter(this);
    watched_ << menu;
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActionRemoved:
        // A new action may take the address of one gone: the old one's id goes with it.
        if (auto it = ids_.find(static_cast<QActionEvent*>(event)->action()); it != ids_.end()) {
            actions_.erase(it->second);
            ids_.erase(it);
        }
        changed();
        break;
    // Ids stay as they are here: a changed action keeps its own, and an added one gets its id when
    // a layout is next read.
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
        changed();
        break;
    default:
        break;
    }
    return QDBusVirtualObject::eventFilter(watched, event);
}

int DBusMenuExporter::idOf(QAction* action) {
    // nextId_ moves on only when the action is new, so asking again gives the same id. Both maps
    // must take the same number, hence the increment after the second use. Numbering starts at 1
    // because 0 is the root.
    auto [it, fresh] = ids_.try_emplace(action, nextId_);
    if (fresh) actions_[nextId_++] = action;
    return it->second;
}

QAction* DBusMenuExporter::actionOf(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second.data();
}

QMenu* DBusMenuExporter::menuOf(int id) const {
    // The root has no action of its own, so its id leads straight to the exported menu, which may
    // be null. An id without a submenu gives null as well.
    if (id == 0) return menu_;
    QAction* action = actionOf(id);
    return action ? action->menu<QMenu*>() : nullptr;
}

QVariantMap DBusMenuExporter::propertiesOf(int id) const {
    if (id == 0) return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    const QAction* action = actionOf(id);
    return action ? actionProperties(action) : QVariantMap();
}

// Builds the item and, down to the given depth, its children. Depth 0 gives the item alone and 1
// adds its direct children; a negative depth such as -1 never counts down to 0, so the whole tree
// is read. Not const, since it hands out ids and installs event filters on the way.
DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, int depth, const QStringList& names) {
    DBusMenuLayoutItem item{id, only(propertiesOf(id), names), {}};
    QMenu* menu = menuOf(id);
    if (!menu || depth == 0) return item;
    watch(menu);
    for (QAction* action : menu->actions()) item.children << layoutOf(idOf(action), depth - 1, names);
    return item;
}

bool DBusMenuExporter::aboutToShow(int id) {
    QMenu* menu = menuOf(id);
    if (!menu) return false;
    const uint before = revision_;
    emit menu->aboutToShow();
    // What the handlers changed has already raised the flag through the event filter. Announcing
    // now, not from the queued timer, raises the revision before the comparison below. A change
    // that was pending before this call counts too.
    announceLayout();
    return revision_ != before;
}

void DBusMenuExporter::clicked(int id) {
    QAction* action = actionOf(id);
    if (!action || action->isSeparator() || action->menu<QMenu*>()) return;
    // After the reply: what the action does (a window, quitting) is not the tray's to wait for.
    QTimer::singleShot(0, action, &QAction::trigger);
}

void DBusMenuExporter::changed() {
    if (changed_) return;
    changed_ = true;
    // A menu filled anew changes many times at once: the tray hears of it once.
    QTimer::singleShot(0, this, [this] { announceLayout(); });
}

void DBusMenuExporter::announceLayout() {
    // aboutToShow may have announced the change ahead of the queued timer, which then finds the
    // flag down and sends nothing.
    if (!changed_) return;
    changed_ = false;
    ++revision_;
    QDBusMessage signal = QDBusMessage::createSignal(path_, menuInterface, QStringLiteral("LayoutUpdated"));
    // The 0 is the root's id: the whole layout is to be read again, whichever submenu changed. The
    // revision starts at 1, so the first signal carries 2.
    signal << revision_ << 0;
    connection_.send(signal);
}

// Each branch checks the signature along with the name before it touches args, which is what makes
// the indexes and conversions below valid. A new method needs the same check, and its types must
// agree with introspect. False leaves the message to Qt.
bool DBusMenuExporter::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member(), signature = message.signature();
    const QVariantList args = message.arguments();
    auto reply = [&](const QVariantList& values) { return connection.send(message.createReply(values)); };
    auto unknownId = [&](int id) {
        return connection.send(message.createErrorReply(invalidArgs, QStringLiteral("no menu item %1").arg(id)));
    };
    if (message.interface() == propertiesInterface) {
        // The version must stay unsigned, as the interface declares it with type "u".
        const QVariantMap all{{QStringLiteral("Version"), 3u}, {QStringLiteral("Status"), QStringLiteral("normal")}};
        if (member == QStringLiteral("GetAll") && signature == QStringLiteral("s"))
            return reply({args[0].toString() == menuInterface ? all : QVariantMap()});
        if (member == QStringLiteral("Get") && signature == QStringLiteral("ss")) {
            const QVariant value = args[0].toString() == menuInterface ? all.value(args[1].toString()) : QVariant();
            if (!value.isValid())
                return connection.send(message.createErrorReply(invalidArgs, QStringLiteral("no such property")));
            // Wrapped in QDBusVariant so that it goes out as a variant, the return type of Get,
            // and not as the bare value.
            return reply({QVariant::fromValue(QDBusVariant(value))});
        }
        return false;
    }
    if (member == QStringLiteral("GetLayout") && signature == QStringLiteral("iias")) {
        const int id = args[0].toInt();
        if (!knows(id)) return unknownId(id);
        // The layout first: reading it gives ids to the menu's actions.
        const DBusMenuLayoutItem layout = layoutOf(id, args[1].toInt(), args[2].toStringList());
        return reply({revision_, QVariant::fromValue(layout)});
    }
    if (member == QStringLiteral("GetGroupProperties") && signature == QStringLiteral("aias")) {
        // Unknown ids are left out of the answer, so one stale id does not cost the tray the
        // properties of the others.
        QList<DBusMenuItemProperties> out;
        for (int id : qdbus_cast<QList<int>>(args[0]))
            if (knows(id)) out << DBusMenuItemProperties{id, only(propertiesOf(id), args[1].toStringList())};
        return reply({QVariant::fromValue(out)});
    }
    if (member == QStringLiteral("GetProperty") && signature == QStringLiteral("is")) {
        // An unknown id gives an empty map, so this one check covers a missing item and a missing
        // property.
        const QVariant value = propertiesOf(args[0].toInt()).value(args[1].toString());
        if (!value.isValid())
            return connection.send(message.createErrorReply(invalidArgs, QStringLiteral("no such item or property")));
        return reply({QVariant::fromValue(QDBusVariant(value))});
    }
    if (member == QStringLiteral("Event") && signature == QStringLiteral("isvu")) {
        const int id = args[0].toInt();
        if (!knows(id)) return unknownId(id);
        reply({});
        // Other events are acknowledged and otherwise ignored.
        if (args[1].toString() == QStringLiteral("clicked")) clicked(id);
        return true;
    }
    if (member == QStringLiteral("EventGroup") && signature == QStringLiteral("a(isvu)")) {
        QList<int> unknown;
        const auto events = qdbus_cast<QList<DBusMenuEvent>>(args[0]);
        // Unknown ids are reported in the reply, not as an error, and the events for known ones
        // still take effect. In the second loop clicked itself passes over ids without an action.
        for (const DBusMenuEvent& event : events)
            if (!knows(event.id)) unknown << event.id;
        reply({QVariant::fromValue(unknown)});
        for (const DBusMenuEvent& event : events)
            if (event.eventId == QStringLiteral("clicked")) clicked(event.id);
        return true;
    }
    if (member == QStringLiteral("AboutToShow") && signature == QStringLiteral("i")) {
        const int id = args[0].toInt();
        if (!knows(id)) return unknownId(id);
        return reply({aboutToShow(id)});
    }
    if (member == QStringLiteral("AboutToShowGroup") && signature == QStringLiteral("ai")) {
        // An id lands in updates only when its menu's layout changed while it was asked; known ids
        // without a change appear in neither list.
        QList<int> updates, unknown;
        for (int id : qdbus_cast<QList<int>>(args[0])) {
            if (!knows(id)) unknown << id;
            else if (aboutToShow(id)) updates << id;
        }
        return reply({QVariant::fromValue(updates), QVariant::fromValue(unknown)});
    }
    return false;
}

// Written by hand, so it has to be kept in step with the signatures that handleMessage compares
// and the values it returns.
QString DBusMenuExporter::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"com.canonical.dbusmenu\">"
        "<property name=\"Version\" type=\"u\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
        "<arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
        "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"a(ia{sv})\" direction=\"out\"/></method>"
        "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>"
        "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/></method>"
        "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/></method>"
        "<method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/>"
        "<arg type=\"ai\" direction=\"out\"/></method>"
        "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/><arg type=\"a(ias)\"/></signal>"
        "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
        "<signal name=\"ItemActivationRequested\"><arg type=\"i\"/><arg type=\"u\"/></signal>"
        "</interface>");
}

}  // namespace zent::shell
