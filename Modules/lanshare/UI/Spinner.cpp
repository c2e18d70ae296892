/*
 * Paints a faint full ring with a stronger arc on top, and turns the arc by a timer that runs only
 * between the show and hide events.
 */
#include "Spinner.h"

#include <QPainter>

namespace lanshare {

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    timer_.setInterval(50);
    // 30 degrees every 50 ms is a full turn in 12 ticks, or 600 ms; the modulo takes 330 back to
    // 0.
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.15f);
    // The inset keeps the 2-pixel pen inside the widget.
    QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(track, 2));
    painter.drawEllipse(box);
    QColor arc = palette().color(QPalette::WindowText);
    arc.setAlphaF(0.6f);
    painter.setPen(QPen(arc, 2, Qt::SolidLine, Qt::RoundCap));
    // drawArc takes sixteenths of a degree and counts anticlockwise, so the minus sign makes the
    // arc turn clockwise.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

}  // namespace lanshare
