/*
 * Turns the show and hide events of watched views into a set of those now shown; mark() compares
 * its emptiness before and after each change.
 */
#include "ZentKit/ZentShownViews.h"

#include <QEvent>
#include <QWidget>

namespace zent {

void ZentShownViews::watch(QWidget* view) {
    view->installEventFilter(this);
    // The widget part is already gone when this signal comes, so the pointer serves only as a key.
    connect(view, &QObject::destroyed, this, [this, view] { mark(view, false); });
    if (view->isVisible()) mark(view, true);
}

bool ZentShownViews::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) mark(watched, true);
    if (event->type() == QEvent::Hide) mark(watched, false);
    return false;
}

void ZentShownViews::mark(QObject* view, bool shown) {
    const bool before = any();
    if (shown)
        shown_.insert(view);
    else
        shown_.remove(view);
    if (any() != before && onAnyChanged) onAnyChanged(any());
}

}  // namespace zent
