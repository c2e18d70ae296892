#include "CalStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>

#include <cmath>

namespace calendar {

QFont CalStyle::font(double size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

QColor CalStyle::primaryText() {
    return zent::ZentTheme::primary().current();
}

void CalStyle::setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel* CalStyle::label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

}  // namespace calendar
