#pragma once
// Where a mark lies, in image points: its points moved, flipped and turned as one, the area it
// covers, and the shape a click must land on to pick it. Text boxes need layout and are
// measured by the canvas.
#include "Editor/ShotMark.h"

#include <QPainterPath>

#include <functional>

namespace screenshot::MarkGeometry {

// Every point of the mark (both ends and the free-hand path) through `f`.
void mapPoints(ShotMark& mark, const std::function<QPointF(QPointF)>& f);
void translate(ShotMark& mark, QPointF delta);
// A numbered step is a disc around `p0` that grows with the stroke width.
double stepRadius(const ShotMark& mark);
// The polyline through the points.
QPainterPath polyline(const std::vector<QPointF>& points);
// The area a brushed effect covers: the stroke `lineWidth` wide with round ends.
QPainterPath brushArea(const ShotMark& mark);
// What the mark covers, line widths included; not for text marks.
QRectF bounds(const ShotMark& mark);
// Outlines count within `tolerance` of their stroke; filled areas (effects, steps) anywhere inside.
QPainterPath hitShape(const ShotMark& mark, double tolerance);

}  // namespace screenshot::MarkGeometry
