#pragma once
// An item of ours in the desktop's tray, whichever kind of tray takes it: it shows a picture and
// a tooltip, and says when it is clicked. A right click shows the context menu (the item or the
// tray pops it up).
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

class QMenu;

namespace zent::shell {

class TrayItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Premultiplied ARGB32 (any other format is converted), of any size.
    virtual void setPicture(const QImage& picture) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // Not owned.
    virtual void setContextMenu(QMenu* menu) = 0;
    // Where the item is on the screen; empty where the tray does not say.
    virtual QRect geometry() const = 0;
    // A tray is there to take the item.
    virtual bool trayPresent() const = 0;

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
};

}  // namespace zent::shell
