#pragma once
// The geometry of choosing a region, in global points (y up, QRectF's top() is the minimum y):
// handles, resizing and moving inside a display, the window under a point, the pixels a region
// covers, and where the toolbar and the size tag go. Pure functions.
#include "ZentKit/Capture/ZentDisplayShot.h"
#include "ZentKit/Capture/ZentWindowRect.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace screenshot::SelectionGeometry {

constexpr double dragThreshold = 4;
constexpr double smallestDragged = 0.004;
constexpr double smallestAdjusted = 0.012;
constexpr double handleReach = 7;
constexpr int smallestImage = 2;

// Bottom-left, bottom, bottom-right, right, top-right, top, top-left, left.
std::vector<QPointF> handlePoints(const QRectF& rect);
std::optional<int> handleAt(const QPointF& point, const QRectF& selection);
enum class HandleCursor { crosshair, upDown, leftRight };
HandleCursor cursorFor(int handle);

QRectF spanned(const QPointF& a, const QPointF& b);
QPointF clampInto(const QPointF& point, const QRectF& frame);
// A resize never turns the rectangle over and keeps 1.2 % of the display in each direction.
QRectF resized(int handle, const QRectF& start, const QPointF& point, const QRectF& display);
// The origin follows the point less the grab offset and stays on the display; the size stays.
QRectF moved(const QRectF& selection, const QPointF& point, const QPointF& offset, const QRectF& display);
// A dragged region under 0.4 % of the display's width or height ends the capture.
bool tooSmall(const QRectF& selection, const QRectF& display);
// The first window (front to back) whose frame holds the point.
std::optional<zent::ZentWindowRect> windowAt(const std::vector<zent::ZentWindowRect>& windows, const QPointF& point);
// The image pixels of a region, clipped to the image; none under 2 pixels either way.
std::optional<QRect> cropRect(const zent::ZentDisplayShot& shot, const QRectF& rect);

// In a view's own y-up coordinates: the toolbar centred below the selection, else above it,
// else inside it, 8 points from every edge of the display.
QRectF toolbarFrame(const QRectF& selection, const QSizeF& size, const QRectF& bounds);
// "W × H" in pixels, the owner after two spaces for a window, or "识别中…" while busy.
QString tagText(const QRectF& highlight, double backingScale, const QString& owner, bool busy);
// Above the highlight when 26 points are free there, else just inside its top.
QPointF tagOrigin(const QRectF& highlight, const QRectF& bounds);
// windowSnapping: whether hovering a window selects it (never on Wayland).
QString hintText(bool quickOCR, bool windowSnapping);
// As the session allows.
QString hintText(bool quickOCR);

}  // namespace screenshot::SelectionGeometry
