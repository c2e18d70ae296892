/*
 * Supplies the orange accent and icons rendered from the kit's drawings.
 */
#include "LanStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace lanshare {

// Built once, on first use, so the returned reference stays valid.
const zent::ZentDynamicColor& LanStyle::orange() {
    static const zent::ZentDynamicColor orange = zent::ZentTheme::dynamic(QColor(255, 149, 0), QColor(255, 159, 10));
    return orange;
}

QIcon LanStyle::icon(const std::string& name, int size, const QColor& color) {
    double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Size 16 at ratio 2 gives 32 by 32 device pixels, while painting still uses 16 by 16
    // coordinates.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    zent::ZentIcon::paint(painter, QRectF(0, 0, size, size), name, 1.6, false, color);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace lanshare
