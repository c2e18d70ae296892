#pragma once
// A menu of ours as a com.canonical.dbusmenu object, for the trays on D-Bus that draw an item's
// menu themselves: its actions (separators, check marks, submenus, the keys shown after a tab)
// under ids that stay while the action lives. A tray asks before it opens the menu
// (AboutToShow): the menu's aboutToShow runs then, as before a menu of ours pops up, and what it
// changed reaches the tray as a new layout, as any later change does.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <map>
#include <unordered_map>

namespace zent::shell {

struct DBusMenuLayoutItem;

class DBusMenuExporter : public QDBusVirtualObject {
public:
    // Announces its changes as `path` on `connection`; register it there at that path.
    DBusMenuExporter(QDBusConnection connection, QString path, QObject* parent = nullptr);

    // Not owned; null exports an empty menu.
    void setMenu(QMenu* menu);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int idOf(QAction* action);
    // The action of an id; null for the root (0) and for ids of actions gone.
    QAction* actionOf(int id) const;
    bool knows(int id) const { return id == 0 || actionOf(id); }
    QMenu* menuOf(int id) const;
    void watch(QMenu* menu);
    QVariantMap propertiesOf(int id) const;
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList& names);
    // Runs the menu's aboutToShow; true when the layout changed on the way.
    bool aboutToShow(int id);
    void clicked(int id);
    void changed();
    void announceLayout();

    QDBusConnection connection_;
    QString path_;
    QPointer<QMenu> menu_;
    QList<QPointer<QMenu>> watched_;
    std::unordered_map<const QAction*, int> ids_;
    std::map<int, QPointer<QAction>> actions_;
    int nextId_ = 1;
    uint revision_ = 1;
    bool changed_ = false;
};

}  // namespace zent::shell
