#pragma once
// Fonts, colours and labels as every calendar view sets them.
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
    // Sizes are points, drawn as logical pixels. Qt takes whole pixel sizes only, so a half
    // point rounds up.
    static QFont font(double size, QFont::Weight weight = QFont::Normal);
    static QColor primaryText();
    static void setTextColor(QWidget* widget, const QColor& color);
    // A plain-text label in the font and colour given.
    static QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
};

}  // namespace calendar
