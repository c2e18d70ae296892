#include "ZentKit/Theme/ZentSwitch.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

namespace zent {

ZentSwitch::ZentSwitch(std::function<void(bool)> flip, QWidget* parent) : QAbstractButton(parent), flip_(std::move(flip)) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (flip_) flip_(!on_);
    });
}

void ZentSwitch::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

void ZentSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = on_ ? ZentTheme::accent().current() : ZentTheme::primary().current();
    if (!on_) track.setAlphaF(0.12f);
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setBrush(Qt::white);
    double knob = height() - 4;
    painter.drawEllipse(QRectF(on_ ? width() - knob - 2 : 2, 2, knob, knob));
}

}  // namespace zent
