/*
 * Shows a window and asks for keyboard focus, with one delayed second attempt.
 */
#include "ZentKit/Theme/ZentFocus.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zent {

void ZentFocus::makeKey(QWidget* window) {
    if (window == nullptr) return;
    window->show();
    window->raise();
    window->activateWindow();
    QPointer<QWidget> watched(window);
    // The window may be hidden or deleted before this runs, so it is the timer's context and is
    // checked again inside.
    QTimer::singleShot(0, window, [watched] {
        if (!watched || !watched->isVisible() || watched->isActiveWindow()) return;
        watched->raise();
        watched->activateWindow();
    });
}

}  // namespace zent
