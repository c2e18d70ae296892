#pragma once
// The fonts and colours the shelf views share.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace shelf {

class ShelfStyle {
public:
    // Pixel-sized: a size in points is a logical pixel here.
    static QFont font(double size, QFont::Weight weight = QFont::Normal);
    static void setColor(QWidget* widget, const QColor& color);
    // A plain-text label: outside text (file names, paths) is never read as markup.
    static QLabel* label(const QString& text, const QFont& font, const QColor& color);
    static QColor orange();
};

}  // namespace shelf
