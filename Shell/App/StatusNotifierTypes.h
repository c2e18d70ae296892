#pragma once
// What a StatusNotifierItem hands a D-Bus tray: pictures as (width, height, ARGB32 bytes in
// network byte order, straight alpha) and its tooltip (icon name, pictures, title, text).
#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QString>

namespace zent::shell {

struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;

    // A premultiplied picture (any 32-bit format converts first) in the form trays read.
    static StatusNotifierPixmap from(const QImage& picture);
};

struct StatusNotifierToolTip {
    QString iconName;
    QList<StatusNotifierPixmap> pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& out, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& in, StatusNotifierToolTip& toolTip);

// Makes the types known to Qt's D-Bus marshalling; any number of calls.
void registerStatusNotifierTypes();

}  // namespace zent::shell
