#include "PomoStyle.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QWidget>

#include <cmath>

namespace pomodoro {

QFont PomoStyle::digits(double size, QFont::Weight weight, double letterSpacing) {
    QFont font = zent::ZentText::font(size, weight);
    // Qt 6.4 cannot ask for tabular figures; the system sans used here has them by default.
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

namespace {

QString css(const QColor& color) {
    // Alpha as a percentage: Qt's style sheets read a bare number as 0-255.
    return QStringLiteral("rgba(%1,%2,%3,%4%)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF() * 100);
}

}  // namespace

QString PomoStyle::chipFieldSheet(double radius, double horizontalPadding) {
    return QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:%3px;padding:0 %4px;color:%5;}")
        .arg(css(zent::ZentTheme::chip().current()), css(zent::ZentTheme::separator().current()))
        .arg(radius)
        .arg(horizontalPadding)
        .arg(css(primaryText().current()));
}

void PomoStyle::followChipFieldSheet(QWidget* field, double radius, double horizontalPadding) {
    zent::followAppearance(field, [=] { field->setStyleSheet(chipFieldSheet(radius, horizontalPadding)); });
}

const zent::ZentDynamicColor& PomoStyle::primaryText() {
    return zent::ZentTheme::primary();
}

}  // namespace pomodoro
