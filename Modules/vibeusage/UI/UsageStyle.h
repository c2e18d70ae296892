#pragma once
// Fonts and text colours as every usage view sets them.
#include "ZentKit/Theme/ZentTheme.h"

#include "ZentKit/Theme/ZentText.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace vibeusage {

class UsageStyle {
public:
    // The primary text colour of the appearance in force (the platform palette may not follow it).
    static const zent::ZentDynamicColor& primaryText();
    // The platform's secondary text colour, which the kit's text2 matches.
    static const zent::ZentDynamicColor& secondaryText();
    // Header and meter of the card: good below 70, warn from 70, bad from 90.
    static const zent::ZentDynamicColor& cardTint(double pct);
    // The widget's number: as the card from 70 on, but plain secondary text below.
    static const zent::ZentDynamicColor& widgetTint(double pct);
};

}  // namespace vibeusage
