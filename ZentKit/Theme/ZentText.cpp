#include "ZentKit/Theme/ZentText.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace zent {
namespace {

int pixels(double size) {
    return std::max(1, static_cast<int>(std::lround(size)));
}

// The theme colour a widget's text follows, kept on the widget so that a later fixed colour
// ends the following and a later theme colour replaces it without a second follower.
constexpr const char* lightProperty = "zentTextLight";
constexpr const char* darkProperty = "zentTextDark";
constexpr const char* followingProperty = "zentTextFollows";

void paint(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

void paintFollowed(QWidget* widget) {
    QVariant light = widget->property(lightProperty);
    QVariant dark = widget->property(darkProperty);
    if (!light.isValid() || !dark.isValid()) return;  // a fixed colour was set since
    paint(widget, ZentTheme::isDark() ? dark.value<QColor>() : light.value<QColor>());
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
    widget->setProperty(lightProperty, QVariant());
    widget->setProperty(darkProperty, QVariant());
    paint(widget, color);
}

void ZentText::setColor(QWidget* widget, const ZentDynamicColor& color) {
    widget->setProperty(lightProperty, color.light);
    widget->setProperty(darkProperty, color.dark);
    if (widget->property(followingProperty).toBool()) {
        paintFollowed(widget);
        return;
    }
    widget->setProperty(followingProperty, true);
    followAppearance(widget, [widget] { paintFollowed(widget); });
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

QLabel* ZentText::plainLabel(const QString& text, const QFont& font, const ZentDynamicColor& color, QWidget* parent) {
    QLabel* label = plainLabel(text, font, parent);
    setColor(label, color);
    return label;
}

}  // namespace zent
