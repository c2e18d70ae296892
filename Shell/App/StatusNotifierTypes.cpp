/*
 * Turns pictures into the bytes a tray reads and teaches Qt to marshal them and the tooltip. A
 * D-Bus structure carries no field names, so each pair of stream operators must keep the same
 * fields in the same order, which is also the order of the published signature.
 */
#include "StatusNotifierTypes.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace zent::shell {

StatusNotifierPixmap StatusNotifierPixmap::from(const QImage& picture) {
    const QImage premultiplied = picture.format() == QImage::Format_ARGB32_Premultiplied
                                     ? picture
                                     : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    StatusNotifierPixmap out{premultiplied.width(), premultiplied.height(), {}};
    // Widened before multiplying, so the product is not computed in int. A 22 by 22 picture takes
    // 1936 bytes; a null one gives an empty array.
    out.argb.resize(qsizetype(out.width) * out.height * 4);
    auto* to = reinterpret_cast<uchar*>(out.argb.data());
    for (int y = 0; y < out.height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        // Half-transparent red is stored as 0x80800000, becomes 0x80FF0000 once the alpha is
        // divided out, and is written as the bytes 80 FF 00 00 on any machine.
        for (int x = 0; x < out.width; ++x, to += 4) qToBigEndian<quint32>(qUnpremultiply(from[x]), to);
    }
    return out;
}

QDBusArgument& operator<<(QDBusArgument& out, const StatusNotifierPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, StatusNotifierPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const StatusNotifierToolTip& toolTip) {
    out.beginStructure();
    out << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, StatusNotifierToolTip& toolTip) {
    in.beginStructure();
    in >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    in.endStructure();
    return in;
}

void registerStatusNotifierTypes() {
    // The static's initialiser runs once, even with several threads calling. The list is
    // registered beside its element because IconPixmap holds the list itself.
    static const bool once = [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<QList<StatusNotifierPixmap>>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    (void)once;
}

}  // namespace zent::shell
