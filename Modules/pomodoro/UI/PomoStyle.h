#pragma once
// Fonts and label colours as every pomodoro view sets them.
#include "ZentKit/Theme/ZentTheme.h"

#include "ZentKit/Theme/ZentText.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace pomodoro {

class PomoStyle {
public:
    // Digits as wide as each other where the font offers it; spacing in points between letters.
    static QFont digits(double size, QFont::Weight weight = QFont::Normal, double letterSpacing = 0);
    // The chip box of the text and number fields: fill, a 1-point separator line inside, no bezel.
    static QString chipFieldSheet(double radius, double horizontalPadding);
    // Gives the field that sheet, and the sheet of the other appearance when it turns.
    static void followChipFieldSheet(QWidget* field, double radius, double horizontalPadding);
    // The primary text colour of the appearance in force (the platform palette may not follow it).
    static const zent::ZentDynamicColor& primaryText();
};

}  // namespace pomodoro
