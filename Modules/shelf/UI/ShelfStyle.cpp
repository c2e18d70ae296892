#include "ShelfStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>

#include <cmath>

namespace shelf {

QFont ShelfStyle::font(double size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

void ShelfStyle::setColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QLabel* ShelfStyle::label(const QString& text, const QFont& font, const QColor& color) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setColor(label, color);
    return label;
}

QColor ShelfStyle::orange() {
    static const zent::ZentDynamicColor orange = zent::ZentTheme::dynamic(QColor(255, 149, 0), QColor(255, 159, 10));
    return orange.current();
}

}  // namespace shelf
