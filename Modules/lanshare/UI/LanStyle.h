#pragma once
// The fonts and colours the sharing views share.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <string>

class QLabel;
class QWidget;

namespace lanshare {

class LanStyle {
public:
    // Pixel-sized: a size in points is a logical pixel here.
    static QFont font(double size, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(double size, QFont::Weight weight = QFont::Normal);
    static void setColor(QWidget* widget, const QColor& color);
    // A plain-text label: outside text (paths, addresses) is never read as markup.
    static QLabel* label(const QString& text, const QFont& font, const QColor& color);
    static QColor orange();
    // A kit icon drawn in the colour given, for buttons that carry an icon beside their title.
    static QIcon icon(const std::string& name, int size, const QColor& color);
};

}  // namespace lanshare
