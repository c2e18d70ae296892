#pragma once
// Fonts and text colours as the system monitor's views set them.
#include "ZentKit/Theme/ZentText.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace sysmon {

class SysStyle {
public:
    // A tooltip that shows outside text as it is: Qt guesses rich text from a leading tag, so
    // the text goes escaped inside markup of our own.
    static QString plainTip(const QString& text);
};

}  // namespace sysmon
