#pragma once
// One annotation over a capture. Geometry is in image points (pixels / scale), origin at the
// image's top-left, y down; the same numbers serve the view and the final image.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace screenshot {

enum class ShotTool { none, rect, arrow, mosaic, text, dropper };

namespace ShotTools {
std::string rawValue(ShotTool tool);
std::optional<ShotTool> parse(const std::string& raw);
}  // namespace ShotTools

struct ShotMark {
    enum class Kind { rect, arrow, mosaic, text };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::rect;
    QPointF p0;
    QPointF p1;
    QColor color;
    double lineWidth = 0;
    QString text;
    double fontSize = 24;
    std::optional<double> wrapWidth;

    QRectF rect() const { return QRectF(p0, p1).normalized(); }
};

struct PaletteEntry {
    QString name;
    QColor color;
};

// Index 0 is the editor's default colour; the toolbar stores positions in this list.
const std::vector<PaletteEntry>& shotPalette();
// The first entry of that colour, compared as sRGB with alpha.
std::optional<int> paletteIndex(const QColor& color);

}  // namespace screenshot
