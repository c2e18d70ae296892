#pragma once
// Capture geometry lives in global points with the origin at the bottom-left of the primary
// display and y growing upwards, as the capture service hands it over. Qt places windows with
// y growing downwards from the primary's top; these are the only conversions between the two.
#include <QPointF>
#include <QRectF>

#include <optional>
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
    // Screens are captured through X11 only; a Wayland session has no capture and no
    // permission the user could grant.
    static bool onWayland();
    // Tests stand in for a session of either kind; none: the real one.
    static void pretendWayland(std::optional<bool> wayland);
    static constexpr const char* waylandMessage = "此 Wayland 桌面没有截图门户,无法截图;请在 X11 会话中使用";
};

}  // namespace screenshot
