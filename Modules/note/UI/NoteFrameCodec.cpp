/*
 * Converts window rectangles between logical coordinates and stored device pixels, and moves
 * rectangles that have fallen off the screens back into view. encode() multiplies by one screen's
 * scale; the stored frame does not say which, so decode() tests the screens in turn. The
 * conversions work on a ScreenLayout passed in, so one snapshot from ScreenLayout::current() can
 * serve several calls.
 */
#include "NoteFrameCodec.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace note {

ScreenLayout ScreenLayout::current() {
    ScreenLayout layout;
    const auto screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        layout.screens.push_back({QRectF(screen->geometry()), QRectF(screen->availableGeometry()), screen->devicePixelRatio()});
    QScreen* main = nullptr;
    if (QWindow* focus = QGuiApplication::focusWindow()) main = focus->screen();
    if (main == nullptr) main = QGuiApplication::primaryScreen();
    if (main != nullptr) {
        // main stays unset when the screen is not in the list, and mainScreen() then gives null.
        auto it = std::find(screens.begin(), screens.end(), main);
        if (it != screens.end()) layout.main = static_cast<std::size_t>(it - screens.begin());
    }
    layout.mouse = QPointF(QCursor::pos());
    return layout;
}

namespace NoteFrameCodec {
namespace {

double firstTop(const ScreenLayout& layout) {
    return layout.screens.empty() ? 0.0 : layout.screens.front().frame.top();
}

double mainScale(const ScreenLayout& layout) {
    const NoteScreen* main = layout.mainScreen();
    return main ? main->scale : 2.0;
}

QRectF candidate(const NoteFrame& frame, double k, double top) {
    return QRectF(frame.x / k, top + frame.y / k, frame.w / k, frame.h / k);
}

double area(const QRectF& a, const QRectF& b) {
    QRectF i = a.intersected(b);
    return i.isEmpty() ? 0.0 : i.width() * i.height();
}

}  // namespace

// QRectF::contains() counts every edge as inside; here x = 1440 between two adjoining screens
// belongs to the right one alone.
bool contains(const QRectF& rect, const QPointF& p) {
    return p.x() >= rect.left() && p.x() < rect.left() + rect.width() && p.y() >= rect.top() &&
           p.y() < rect.top() + rect.height();
}

StoredFrame encode(const QRectF& rect, const NoteScreen* screen, const ScreenLayout& layout) {
    double k = screen ? screen->scale : mainScale(layout);
    // Only y is measured from the first screen's top; candidate() adds that top back after
    // dividing.
    double top = firstTop(layout);
    // llround rounds halves away from zero, as the stored frames always have.
    return {std::llround(rect.left() * k), std::llround((rect.top() - top) * k), std::llround(rect.width() * k),
            std::llround(rect.height() * k)};
}

QRectF decode(const NoteFrame& frame, const ScreenLayout& layout) {
    double top = firstTop(layout);
    for (const NoteScreen& screen : layout.screens) {
        // Take screens from 0 to 1440 at scale 2 and from 1440 to 3360 at scale 1. Stored x 3000,
        // w 400 has its centre at 1600 with scale 2, outside the first screen, then at 3200 with
        // scale 1, inside the second, so scale 1 wins.
        QRectF c = candidate(frame, screen.scale, top);
        if (contains(screen.frame, c.center())) return c;
    }
    return candidate(frame, mainScale(layout), top);
}

double scaleAt(const QPointF& point, const ScreenLayout& layout) {
    for (const NoteScreen& screen : layout.screens)
        if (contains(screen.frame, point)) return screen.scale;
    return mainScale(layout);
}

const NoteScreen* cursorScreen(const ScreenLayout& layout) {
    for (const NoteScreen& screen : layout.screens)
        if (contains(screen.frame, layout.mouse)) return &screen;
    if (const NoteScreen* main = layout.mainScreen()) return main;
    return layout.screens.empty() ? nullptr : &layout.screens.front();
}

QRectF onScreen(const QRectF& rect, const ScreenLayout& layout) {
    if (!layout.screens.empty()) {
        const NoteScreen* best = &layout.screens.front();
        double bestArea = area(best->visible, rect);
        for (const NoteScreen& screen : layout.screens) {
            double a = area(screen.visible, rect);
            // Strictly greater, so the earlier screen wins a tie.
            if (a > bestArea) {
                best = &screen;
                bestArea = a;
            }
        }
        QRectF v = best->visible;
        QRectF i = v.intersected(rect);
        // At least 80 by 30 of the window must show for it to stay on this screen; with less it is
        // centred on the cursor's screen below.
        if (!i.isEmpty() && i.width() >= 80 && i.height() >= 30) {
            double w = std::min(rect.width(), v.width());
            double h = std::min(rect.height(), v.height());
            // On a visible area from 0 to 1440, a window at x 1300 and 400 wide moves to 1040. w
            // never exceeds the area's width, so the left edge stays inside too.
            double x = std::min(v.right() - w, std::max(rect.left(), v.left()));
            double y = std::min(v.bottom() - h, std::max(rect.top(), v.top()));
            return QRectF(x, y, w, h);
        }
    }
    const NoteScreen* under = cursorScreen(layout);
    if (under == nullptr) return rect;  // no screen at all: nothing to place against
    QRectF v = under->visible;
    double w = std::min(rect.width(), v.width());
    double h = std::min(rect.height(), v.height());
    return QRectF(v.center().x() - w / 2, v.center().y() - h / 2, w, h);
}

}  // namespace NoteFrameCodec
}  // namespace note
