#pragma once
// Fonts and text colours for the bundles' own views.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace zent {

struct ZentDynamicColor;

class ZentText {
public:
    // Sizes are points, drawn as logical pixels. Qt takes whole pixel sizes only, so a half
    // point rounds up.
    static QFont font(double size, QFont::Weight weight = QFont::Normal);
    // The system's fixed-width face at the same sizes.
    static QFont monoFont(double size, QFont::Weight weight = QFont::Normal);
    // Window text, text and button text of the widget in one colour, fixed.
    static void setColor(QWidget* widget, const QColor& color);
    // The same in a theme colour, set anew whenever the appearance turns light or dark.
    static void setColor(QWidget* widget, const ZentDynamicColor& color);
    // A label whose text is never read as markup: what it shows may come from outside.
    static QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
    static QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    static QLabel* plainLabel(const QString& text, const QFont& font, const ZentDynamicColor& color,
                              QWidget* parent = nullptr);
};

}  // namespace zent
