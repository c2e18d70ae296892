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

QFont LanStyle::font(double size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

QFont LanStyle::monospaced(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

void LanStyle::setColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QLabel* LanStyle::label(const QString& text, const QFont& font, const QColor& color) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setColor(label, color);
    return label;
}

QColor LanStyle::orange() {
    static const zent::ZentDynamicColor orange = zent::ZentTheme::dynamic(QColor(255, 149, 0), QColor(255, 159, 10));
    return orange.current();
}

QIcon LanStyle::icon(const std::string& name, int size, const QColor& color) {
    double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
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
