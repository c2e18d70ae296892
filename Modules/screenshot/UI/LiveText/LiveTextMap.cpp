#include "LiveText/LiveTextMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace screenshot {
namespace {

// How far around its characters a line still counts as text, in points.
constexpr double lineSlack = 2;

}  // namespace

LiveTextMap::LiveTextMap(const std::vector<OCRBox>& boxes) {
    // Lines in the order in which they first appear, each keeping its characters' order.
    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::vector<const OCRBox*>> byLine;
    for (const OCRBox& box : boxes) {
        if (!(box.w >= 0) || !(box.h > 0) || box.t.empty()) continue;
        std::int64_t key = box.l.value_or(-1);
        if (!byLine.count(key)) order.push_back(key);
        byLine[key].push_back(&box);
    }
    for (std::int64_t key : order) {
        Line line;
        line.first = glyphs_.size();
        for (const OCRBox* box : byLine[key]) {
            QRectF r(box->x, box->y, box->w, box->h);
            glyphs_.push_back(Glyph{QString::fromStdString(box->t), r, lines_.size()});
            line.rect = line.rect.isNull() ? r : line.rect.united(r);
        }
        line.end = glyphs_.size();
        lines_.push_back(line);
    }
}

QRectF LiveTextMap::scaled(const QRectF& r, QSizeF size) {
    return QRectF(r.x() * size.width(), r.y() * size.height(), r.width() * size.width(), r.height() * size.height());
}

QRectF LiveTextMap::glyphRect(std::size_t glyph, QSizeF size) const {
    if (glyph >= glyphs_.size()) return {};
    // A space spread into a gap is drawn as tall as its line.
    const Glyph& g = glyphs_[glyph];
    const QRectF line = lines_[g.line].rect;
    return scaled(QRectF(g.rect.x(), line.y(), g.rect.width(), line.height()), size);
}

QRegion LiveTextMap::textRegion(QSizeF size) const {
    QRegion region;
    for (const Line& line : lines_)
        region += scaled(line.rect, size).adjusted(-lineSlack, -lineSlack, lineSlack, lineSlack).toAlignedRect();
    return region;
}

bool LiveTextMap::hasText(QPointF point, QSizeF size) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& line) {
        return scaled(line.rect, size).adjusted(-lineSlack, -lineSlack, lineSlack, lineSlack).contains(point);
    });
}

std::size_t LiveTextMap::caretAt(QPointF point, QSizeF size) const {
    if (lines_.empty()) return 0;
    const Line* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const Line& line : lines_) {
        QRectF r = scaled(line.rect, size);
        const double dx = point.x() < r.left() ? r.left() - point.x() : std::max(0.0, point.x() - r.right());
        const double dy = point.y() < r.top() ? r.top() - point.y() : std::max(0.0, point.y() - r.bottom());
        // Being in a line's band counts far more than being beside it: a drag past the end of
        // a line still ends in that line.
        const double distance = dy * 4 + dx;
        if (distance < best) {
            best = distance;
            nearest = &line;
        }
    }
    std::size_t caret = nearest->first;
    for (std::size_t i = nearest->first; i < nearest->end; ++i)
        if (scaled(glyphs_[i].rect, size).center().x() < point.x()) caret = i + 1;
    return caret;
}

QString LiveTextMap::text(std::size_t from, std::size_t to) const {
    QString out;
    to = std::min(to, glyphs_.size());
    for (std::size_t i = from; i < to; ++i) {
        if (i > from && glyphs_[i].line != glyphs_[i - 1].line) out += '\n';
        out += glyphs_[i].text;
    }
    return out;
}

}  // namespace screenshot
