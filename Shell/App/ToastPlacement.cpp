/*
 * Picks a corner by comparing the centres of two rectangles, and a screen by trying one candidate
 * after another.
 */
#include "ToastPlacement.h"

#include <QCursor>
#include <QScreen>

namespace zent::shell {

QPoint toastPosition(QSize toast, const QRect& free, std::optional<QRect> near) {
    const int margin = 12;
    bool right = true, top = true;
    if (near && near->isValid()) {
        right = near->center().x() >= free.center().x();
        top = near->center().y() <= free.center().y();
    }
    // QRect's right() and bottom() are the last pixel inside, hence the + 1: a free area from 0 to
    // 1919 and a 300 wide toast give x = 1608.
    int x = right ? free.right() + 1 - margin - toast.width() : free.left() + margin;
    int y = top ? free.top() + margin : free.bottom() + 1 - margin - toast.height();
    return {x, y};
}

QRect freeAreaNear(std::optional<QRect> near) {
    QScreen* screen = near && near->isValid() ? QGuiApplication::screenAt(near->center()) : nullptr;
    // screenAt is null for a point on no screen.
    if (!screen) screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

}  // namespace zent::shell
