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

// The first six are the original tools; the drawing tools added later follow them.
enum class ShotTool { none, rect, arrow, mosaic, text, dropper, pen, line, ellipse, highlighter, step, blur, select };

namespace ShotTools {
std::string rawValue(ShotTool tool);
std::optional<ShotTool> parse(const std::string& raw);
// The plain letter key that switches a tool on and off; none for the original tools, which
// never had one.
std::optional<char> letter(ShotTool tool);
std::optional<ShotTool> forLetter(char letter);
// Tools whose marks take their line width from the stroke-width setting.
bool usesStrokeWidth(ShotTool tool);
}  // namespace ShotTools

struct ShotMark {
    enum class Kind { rect, arrow, mosaic, text, pen, line, ellipse, highlighter, step, blur };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::rect;
    QPointF p0;
    QPointF p1;
    QColor color;
    double lineWidth = 0;
    QString text;
    double fontSize = 24;
    std::optional<double> wrapWidth;
    // The path of a free-hand mark (pen, highlighter) and of a mosaic or blur laid by brush;
    // empty for every other mark. A brushed effect covers the stroke `lineWidth` wide.
    std::vector<QPointF> points;

    QRectF rect() const { return QRectF(p0, p1).normalized(); }
    bool isBrushed() const { return !points.empty() && (kind == Kind::mosaic || kind == Kind::blur); }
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
