/*
 * Computes handles, resized and moved selections, pixel crops and label positions from plain
 * rectangles, without keeping state. The handle numbers tie several functions together:
 * handlePoints() sets the order, handleAt() returns an index into it, and cursorFor() and
 * resized() decide by that index. Rectangles are expected to be normalized where edges are
 * compared, with top() as the lowest y.
 */
#include "Capture/SelectionGeometry.h"

#include "Module/ScreenSpace.h"

#include <algorithm>
#include <cmath>

namespace screenshot::SelectionGeometry {

// The order is a contract: cursorFor() and resized() use these indices as fixed numbers, so a
// change here must be made there too.
std::vector<QPointF> handlePoints(const QRectF& r) {
    double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    double midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
    return {{minX, minY}, {midX, minY}, {maxX, minY}, {maxX, midY}, {maxX, maxY}, {midX, maxY}, {minX, maxY}, {minX, midY}};
}

// The first handle within reach wins, so on a very small selection, where the reaches overlap, the
// lower index is returned.
std::optional<int> handleAt(const QPointF& point, const QRectF& selection) {
    auto points = handlePoints(selection);
    for (std::size_t i = 0; i < points.size(); ++i)
        if (std::hypot(points[i].x() - point.x(), points[i].y() - point.y()) <= handleReach) return static_cast<int>(i);
    return std::nullopt;
}

HandleCursor cursorFor(int handle) {
    if (handle == 1 || handle == 5) return HandleCursor::upDown;
    if (handle == 3 || handle == 7) return HandleCursor::leftRight;
    return HandleCursor::crosshair;
}

QRectF spanned(const QPointF& a, const QPointF& b) {
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QPointF clampInto(const QPointF& point, const QRectF& frame) {
    return {std::clamp(point.x(), frame.left(), frame.right()), std::clamp(point.y(), frame.top(), frame.bottom())};
}

// Edges that the handle does not move keep their start value; a moved one stops at the minimum
// distance from its opposite. On a display 1000 wide the minimum is 12: dragging handle 3 of a
// selection from 100 to 300 back to x 50 gives a right edge of 112.
QRectF resized(int handle, const QRectF& start, const QPointF& point, const QRectF& display) {
    QPointF p = clampInto(point, display);
    double minW = smallestAdjusted * display.width(), minH = smallestAdjusted * display.height();
    auto moves = [handle](std::initializer_list<int> handles) {
        return std::find(handles.begin(), handles.end(), handle) != handles.end();
    };
    double left = moves({0, 6, 7}) ? std::min(p.x(), start.right() - minW) : start.left();
    double right = moves({2, 3, 4}) ? std::max(p.x(), left + minW) : start.right();
    double bottom = moves({0, 1, 2}) ? std::min(p.y(), start.bottom() - minH) : start.top();
    double top = moves({4, 5, 6}) ? std::max(p.y(), bottom + minH) : start.bottom();
    return QRectF(left, bottom, right - left, top - bottom);
}

// On a display from 0 to 1000, a selection 200 wide that is pulled to x 950 stops at 800. The
// lower bound is applied last, so a selection larger than the display sits at its left and lowest
// edge.
QRectF moved(const QRectF& selection, const QPointF& point, const QPointF& offset, const QRectF& display) {
    double x = std::max(display.left(), std::min(point.x() - offset.x(), display.right() - selection.width()));
    double y = std::max(display.top(), std::min(point.y() - offset.y(), display.bottom() - selection.height()));
    return QRectF(x, y, selection.width(), selection.height());
}

bool tooSmall(const QRectF& selection, const QRectF& display) {
    return selection.width() < smallestDragged * display.width() || selection.height() < smallestDragged * display.height();
}

// The result depends on the order of the list, since the first match is returned even if later
// windows hold the point too.
std::optional<zent::ZentWindowRect> windowAt(const std::vector<zent::ZentWindowRect>& windows, const QPointF& point) {
    for (const auto& window : windows)
        if (window.frame.normalized().contains(point)) return window;
    return std::nullopt;
}

std::optional<QRect> cropRect(const zent::ZentDisplayShot& shot, const QRectF& rect) {
    QRect pixels = shot.pixelRect(rect).intersected(shot.image().rect());
    if (pixels.width() < smallestImage || pixels.height() < smallestImage) return std::nullopt;
    return pixels;
}

// Assumes bounds that start at 0. With a height of 800 and a toolbar 40 high, a selection from y
// 30 to 700 has no room below (30 - 8 - 40 = -18), so the toolbar goes to 708. If the selection
// reached 760, the toolbar would end at 808, past 792, and goes inside at 38.
QRectF toolbarFrame(const QRectF& sel, const QSizeF& size, const QRectF& bounds) {
    double w = size.width(), h = size.height();
    double x = std::max(8.0, sel.center().x() - w / 2);
    x = std::min(x, bounds.width() - w - 8);
    double y = sel.top() - 8 - h;
    if (y < 8) {
        double above = sel.bottom() + 8;
        y = above + h > bounds.height() - 8 ? sel.top() + 8 : above;
    }
    return QRectF(x, y, w, h);
}

QString tagText(const QRectF& r, double scale, const QString& owner, bool busy) {
    if (busy) return "识别中…";
    auto px = [scale](double v) { return static_cast<long long>(std::round(v * scale)); };
    QString text = QString("%1 × %2").arg(px(r.width())).arg(px(r.height()));
    if (!owner.isEmpty()) text += "  " + owner;
    return text;
}

// In bounds that end at 800, a highlight ending at 700 gets its tag at 706; one ending at 780
// would need 806, so its tag goes to 754.
QPointF tagOrigin(const QRectF& r, const QRectF& bounds) {
    double y = bounds.bottom() >= r.bottom() + 26 ? r.bottom() + 6 : r.bottom() - 26;
    return {r.left(), y};
}

QString hintText(bool quickOCR) {
    return hintText(quickOCR, !ScreenSpace::onWayland());
}

QString hintText(bool quickOCR, bool windowSnapping) {
    QString hint = windowSnapping ? "拖拽框选 · 悬停窗口自动整窗高亮,点击截取 · Esc 取消"
                                  : "拖拽框选 · Wayland 不告知其他程序的窗口位置,不能整窗选取 · Esc 取消";
    return quickOCR ? "快速识别文字 · " + hint : hint;
}

}  // namespace screenshot::SelectionGeometry
