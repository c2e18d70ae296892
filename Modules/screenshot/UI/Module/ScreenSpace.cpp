/*
 * Converts between Qt's coordinates, where y grows downwards, and a global space where y grows
 * upwards from the primary screen's bottom edge. The screen queries build on these conversions,
 * and the primary's geometry is read anew each time, so a changed layout counts at once.
 */
#include "Module/ScreenSpace.h"

#include "ZentKit/ZentDesktop.h"


#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace screenshot {
namespace {

// The primary's bottom edge in Qt coordinates is y = 0 of the global space.
double baseline() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return 0;
    QRect g = primary->geometry();
    return g.y() + g.height();
}

}  // namespace

QPointF ScreenSpace::toGlobal(const QPointF& qtPoint) {
    // With a 1080 high primary at the origin, Qt y 100 becomes 980; the same subtraction leads
    // back.
    return {qtPoint.x(), baseline() - qtPoint.y()};
}

QPointF ScreenSpace::toQt(const QPointF& global) {
    return {global.x(), baseline() - global.y()};
}

QRectF ScreenSpace::rectToQt(const QRectF& global) {
    QRectF r = global.normalized();
    // The flip swaps the edges, so the top comes from bottom(): global y 200 with height 300 gives
    // 1080 - 500 = 580.
    return {r.x(), baseline() - r.bottom(), r.width(), r.height()};
}

QRectF ScreenSpace::rectToGlobal(const QRectF& qtRect) {
    QRectF r = qtRect.normalized();
    return {r.x(), baseline() - r.bottom(), r.width(), r.height()};
}

QPointF ScreenSpace::mouseLocation() {
    return toGlobal(QPointF(QCursor::pos()));
}

QRectF ScreenSpace::frame(const QScreen* screen) {
    return screen ? rectToGlobal(QRectF(screen->geometry())) : QRectF();
}

QRectF ScreenSpace::visibleFrame(const QScreen* screen) {
    return screen ? rectToGlobal(QRectF(screen->availableGeometry())) : QRectF();
}

std::vector<QScreen*> ScreenSpace::screens() {
    auto list = QGuiApplication::screens();
    return {list.begin(), list.end()};
}

QScreen* ScreenSpace::mainScreen() {
    return QGuiApplication::primaryScreen();
}

QScreen* ScreenSpace::screenAt(const QPointF& global) {
    for (QScreen* screen : screens())
        if (frame(screen).contains(global)) return screen;
    // A point outside every screen gets the primary, which is null when there is none.
    return mainScreen();
}

namespace {
std::optional<bool> pretendedWayland;
}

void ScreenSpace::pretendWayland(std::optional<bool> wayland) {
    pretendedWayland = wayland;
}

bool ScreenSpace::onWayland() {
    // A set value overrides the desktop's facts until it is reset to nullopt.
    if (pretendedWayland) return *pretendedWayland;
    // Under XWayland as well: only X clients can be read there, not the session's screens.
    std::optional<zent::ZentDesktopFacts> desktop = zent::ZentDesktop::facts();
    return desktop && desktop->waylandSession;
}

}  // namespace screenshot
