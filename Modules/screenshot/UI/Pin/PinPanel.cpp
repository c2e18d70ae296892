/*
 * Wraps a PinView in a frameless window that stays on top. Zooming runs in a circle: the view
 * resizes the panel, and resizeEvent() hands the new rectangle back to the view.
 */
#include "Pin/PinPanel.h"

#include "Pin/PinView.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace screenshot {

PinPanel::PinPanel(PinView* view)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), view_(view) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    view_->setParent(this);
    view_->setPanel(this);
}

void PinPanel::keyPressEvent(QKeyEvent* event) {
    if (view_->key(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (onClose) onClose();
}

void PinPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
}

void PinPanel::mousePressEvent(QMouseEvent* event) {
    // Remembers where inside the window it was grabbed: pressed at 510 with the window at 500
    // keeps 10, so a cursor at 560 moves the window to 550.
    dragFrom_ = event->globalPosition().toPoint() - pos();
}

void PinPanel::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragFrom_);
}

void PinPanel::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    view_->zoom(event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15);
}

}  // namespace screenshot
