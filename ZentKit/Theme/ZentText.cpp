#include "ZentKit/Theme/ZentText.h"

#include <QFontDatabase>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace zent {
namespace {

int pixels(double size) {
    return std::max(1, static_cast<int>(std::lround(size)));
}

}  // namespace

QFont ZentText::font(double size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixels(size));
    font.setWeight(weight);
    // Qt 6.4 cannot ask for tabular figures; the system sans used here has them by default.
    return font;
}

QFont ZentText::monoFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels(size));
    font.setWeight(weight);
    return font;
}

void ZentText::setColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QLabel* ZentText::plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QLabel* ZentText::plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = plainLabel(text, font, parent);
    setColor(label, color);
    return label;
}

}  // namespace zent
