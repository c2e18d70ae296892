#pragma once
// A tray item for the trays on D-Bus (KDE's panel, GNOME's AppIndicator extension, most Wayland
// bars): a StatusNotifierItem on a bus connection of its own, under a name of its own, that
// registers with the tray's watcher, and again whenever a watcher (re)starts. The tray reads the
// picture (made once per change, at the sizes trays draw) and the tooltip when told they
// changed, and draws the context menu itself from the menu exported beside the item.
#include "TrayItem.h"

#include "StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QPointer>

#include <memory>

namespace zent::shell {

class DBusMenuExporter;

class StatusNotifierItem : public TrayItem {
    Q_OBJECT
public:
    // `id` names the item to the tray. On the session bus, or on the bus at `busAddress`.
    // Throws std::runtime_error when the bus cannot be reached or the item not exported.
    explicit StatusNotifierItem(const QString& id, QObject* parent = nullptr, const QString& busAddress = {});
    ~StatusNotifierItem() override;

    void setPicture(const QImage& picture) override;
    void setToolTip(const QString& text) override;
    void setContextMenu(QMenu* menu) override;
    // Trays on D-Bus do not say where they show an item.
    QRect geometry() const override { return {}; }
    // Registered with a watcher.
    bool trayPresent() const override { return registered_; }
    // The bus name the item is known under.
    const QString& serviceName() const { return service_; }

private:
    class Object;

    void registerWithWatcher();
    bool handle(const QDBusMessage& message);
    QVariant property(const QString& name) const;
    void announce(const QString& signal);

    QString id_;
    QString service_;
    QDBusConnection bus_;
    std::unique_ptr<Object> object_;
    std::unique_ptr<DBusMenuExporter> menu_;
    QPointer<QMenu> contextMenu_;
    QList<StatusNotifierPixmap> pixmaps_;
    QString toolTip_;
    bool registered_ = false;
};

}  // namespace zent::shell
