#pragma once
// The portal's list of shortcuts on the wire, a(sa{sv}): each an id and its properties.
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace zent::shell {

struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcutEntry>;

inline QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcutEntry& entry) {
    out.beginStructure();
    out << entry.id << entry.properties;
    out.endStructure();
    return out;
}

inline const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcutEntry& entry) {
    in.beginStructure();
    in >> entry.id >> entry.properties;
    in.endStructure();
    return in;
}

// Once per process, before the first list is sent or read.
void registerPortalShortcutList();

}  // namespace zent::shell

Q_DECLARE_METATYPE(zent::shell::PortalShortcutEntry)
