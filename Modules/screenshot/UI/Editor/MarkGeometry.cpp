/*
 * Turns a mark's kind, end points, path and line width into painter paths and rectangles for
 * moving it, finding its extent and picking it with the mouse. The queries share two helpers:
 * outline() builds the bare centre line for a kind, and stroked() widens such a path into an area.
 * Steps, effects and text leave that route early with shapes of their own.
 */
#include "Editor/MarkGeometry.h"

#include <QPainterPathStroker>

#include <algorithm>

namespace screenshot::MarkGeometry {

void mapPoints(ShotMark& mark, const std::function<QPointF(QPointF)>& f) {
    mark.p0 = f(mark.p0);
    mark.p1 = f(mark.p1);
    for (auto& p : mark.points) p = f(p);
}

void translate(ShotMark& mark, QPointF delta) {
    mapPoints(mark, [delta](QPointF p) { return p + delta; });
}

double stepRadius(const ShotMark& mark) {
    return 6 + 2 * mark.lineWidth;
}

QPainterPath polyline(const std::vector<QPointF>& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

namespace {

QPainterPath stroked(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    // The lower bound keeps the width positive, so a mark with line width 0 still yields a
    // hair-thin area.
    stroker.setWidth(std::max(width, 0.01));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath outline(const ShotMark& mark) {
    QPainterPath path;
    switch (mark.kind) {
    case ShotMark::Kind::rect: path.addRect(mark.rect()); break;
    case ShotMark::Kind::ellipse: path.addEllipse(mark.rect()); break;
    case ShotMark::Kind::arrow:
    case ShotMark::Kind::line:
        path.moveTo(mark.p0);
        path.lineTo(mark.p1);
        break;
    default: path = polyline(mark.points); break;
    }
    return path;
}

}  // namespace

QPainterPath brushArea(const ShotMark& mark) {
    return stroked(polyline(mark.points), mark.lineWidth);
}

QRectF bounds(const ShotMark& mark) {
    switch (mark.kind) {
    case ShotMark::Kind::step: {
        double r = stepRadius(mark);
        // The disc's bounding square: line width 3 gives radius 12, so a 24 by 24 box centred on
        // p0.
        return QRectF(mark.p0 - QPointF(r, r), mark.p0 + QPointF(r, r));
    }
    case ShotMark::Kind::mosaic:
    case ShotMark::Kind::blur:
        if (!mark.isBrushed()) return mark.rect();
        return brushArea(mark).boundingRect();
    case ShotMark::Kind::text: return QRectF(mark.p0, mark.p0);
    default: {
        // A stroke straddles its path, so half the width lies outside: width 4 grows the box by 2
        // on each side.
        double half = mark.lineWidth / 2;
        return outline(mark).boundingRect().adjusted(-half, -half, half, half);
    }
    }
}

QPainterPath hitShape(const ShotMark& mark, double tolerance) {
    QPainterPath area;
    switch (mark.kind) {
    case ShotMark::Kind::step: area.addEllipse(mark.p0, stepRadius(mark), stepRadius(mark)); return area;
    case ShotMark::Kind::mosaic:
    case ShotMark::Kind::blur:
        if (mark.isBrushed()) return brushArea(mark);
        area.addRect(mark.rect());
        return area;
    case ShotMark::Kind::text: return area;
    // The tolerance is added on both sides of the stroke: width 4 with tolerance 3 makes a band 10
    // wide, reaching 5 from the centre line.
    default: return stroked(outline(mark), mark.lineWidth + 2 * tolerance);
    }
}

}  // namespace screenshot::MarkGeometry
