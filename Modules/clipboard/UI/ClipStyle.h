#pragma once
// Fonts and the few colours of the bundle that the kit's theme does not name.
#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace clipboard::ClipStyle {

// Sizes are points, drawn as logical pixels.
QFont font(double px, QFont::Weight weight = QFont::Normal);
// The primary text colour at an opacity, for the faint fills behind bars and rows.
QColor primary(double opacity);
QColor accent(double opacity);
QColor orange();
QColor green();
QColor red();
void setTextColor(QWidget* widget, const QColor& color);
// A label for outside text: never read as markup.
QLabel* plainLabel(const QString& text, double px, QWidget* parent = nullptr);
// A thin line at the separator colour, horizontal or vertical.
QWidget* divider(Qt::Orientation orientation, double opacity);

}  // namespace clipboard::ClipStyle
