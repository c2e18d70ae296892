#pragma once
// Fonts, colours and labels as every calendar view sets them.
#include "ZentKit/Theme/ZentTheme.h"

#include "ZentKit/Theme/ZentText.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace calendar {

class CalStyle {
public:
    // The bundle's festival red, the same in both appearances.
    static QColor festRed() { return QColor(255, 59, 48); }
    static const zent::ZentDynamicColor& primaryText();
};

}  // namespace calendar
