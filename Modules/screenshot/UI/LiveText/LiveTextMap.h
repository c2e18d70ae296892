#pragma once
// Where the recognised characters of a picture sit, and a text selection over them in reading
// order: the order in which the recogniser read them, line after line, never left to right.
// Pure geometry over the layer's size; no widgets.
#include "screenshot/Shared/ShotTypes.h"

#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <vector>

namespace screenshot {

class LiveTextMap {
public:
    LiveTextMap() = default;
    // Boxes with the recogniser's line index, in its order; boxes of the same line stay together.
    explicit LiveTextMap(const std::vector<OCRBox>& boxes);

    bool empty() const { return glyphs_.empty(); }
    std::size_t size() const { return glyphs_.size(); }

    // The rectangle of a character or a line on a layer of `size` points.
    QRectF glyphRect(std::size_t glyph, QSizeF size) const;
    // Where text is, for the mouse: each line a little larger than its characters.
    QRegion textRegion(QSizeF size) const;
    bool hasText(QPointF point, QSizeF size) const;

    // The caret nearest to the point: 0 before the first character, size() after the last.
    // The nearest line takes it; inside it, the characters whose centres lie left of the point.
    std::size_t caretAt(QPointF point, QSizeF size) const;
    // The characters in [from, to) with a line break where a line ends.
    QString text(std::size_t from, std::size_t to) const;

private:
    struct Glyph {
        QString text;
        QRectF rect;  // fractions of the picture, y down
        std::size_t line = 0;
    };
    struct Line {
        std::size_t first = 0;
        std::size_t end = 0;
        QRectF rect;
    };
    static QRectF scaled(const QRectF& r, QSizeF size);

    std::vector<Glyph> glyphs_;
    std::vector<Line> lines_;
};

}  // namespace screenshot
