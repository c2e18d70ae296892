/*
 * Provides a black, frameless, topmost window that hosts one content view and keeps it as large as
 * itself. Key presses go to the onKey callback first; those it does not take fall through to
 * QWidget.
 */
#include "Capture/OverlayPanel.h"

#include "Capture/OverlayView.h"

#include <QKeyEvent>

namespace screenshot {

OverlayPanel::OverlayPanel()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint) {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void OverlayPanel::setContentView(OverlayView* view) {
    // Without this check, setting the same view again would hide and delete the view that is to
    // stay.
    if (content_ == view) return;
    if (content_) {
        content_->hide();
        // Deletion waits for the event loop, so the old view may still be handling an event when
        // it is replaced.
        content_->deleteLater();
    }
    content_ = view;
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(rect());
        content_->show();
    }
}

void OverlayPanel::keyPressEvent(QKeyEvent* event) {
    if (onKey && onKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
}

}  // namespace screenshot
