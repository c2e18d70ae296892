#pragma once
// Capture geometry lives in global points with the origin at the bottom-left of the primary
// display and y growing upwards, as the capture service hands it over. Qt places windows with
// y growing downwards from the primary's top; these are the only conversions between the two.
#include <QPointF>
#include <QRectF>

#include <vector>

class QScreen;

namespace screenshot {

class ScreenSpace {
public:
    static QPointF toGlobal(const QPointF& qtPoint);
    static QPointF toQt(const QPointF& global);
    // QRectF's top() is the minimum y in both spaces.
    static QRectF rectToQt(const QRectF& global);
    static QRectF rectToGlobal(const QRectF& qtRect);
    static QPointF mouseLocation();
    static QRectF frame(const QScreen* screen);
    static QRectF visibleFrame(const QScreen* screen);
    // Screens in the system's order; the primary is the main screen.
    static std::vector<QScreen*> screens();
    static QScreen* mainScreen();
    // The first screen whose frame holds the point, else the main screen (null: no screen at all).
    static QScreen* screenAt(const QPointF& global);
};

}  // namespace screenshot
