#pragma once
// Fonts and text colours as the system monitor's views set them.
#include <QColor>
#include <QFont>

class QWidget;

namespace sysmon {

class SysStyle {
public:
    // Sizes are points, drawn as logical pixels; halves round up (Qt takes whole pixel sizes).
    static QFont font(double size, QFont::Weight weight = QFont::Normal);
    static void setTextColor(QWidget* widget, const QColor& color);
    // A tooltip that shows outside text as it is: Qt guesses rich text from a leading tag, so
    // the text goes escaped inside markup of our own.
    static QString plainTip(const QString& text);
};

}  // namespace sysmon
