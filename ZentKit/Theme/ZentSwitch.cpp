/*
 * Draws an on/off switch and reports clicks without changing itself. A click passes the opposite
 * of the current state to the callback; the knob moves only when setOn() is called with the new
 * state. Focus events decide whether a ring is drawn around the track.
 */
#include "ZentKit/Theme/ZentSwitch.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QFocusEvent>
#include <QPainter>

namespace zent {
namespace {

constexpr int trackWidth = 32;
constexpr int trackHeight = 18;
// The focus ring lies outside the track, so it shows on the accent-coloured "on" track too.
constexpr int ringRoom = 3;
// The ring must fit into ringRoom together with its gap to the track, or the widget's edge would
// cut it off.
constexpr double ringWidth = 2;

}  // namespace

ZentSwitch::ZentSwitch(std::function<void(bool)> flip, QWidget* parent) : QAbstractButton(parent), flip_(std::move(flip)) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // Tab skips the switch by default, so the keyboard ring appears only if a caller sets another
    // focus policy.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // on_ is separate from QAbstractButton's checked state, and it stays as it is if the
        // callback turns the change down.
        if (flip_) flip_(!on_);
    });
}

QSize ZentSwitch::sizeHint() const {
    return QSize(trackWidth + 2 * ringRoom, trackHeight + 2 * ringRoom);
}

void ZentSwitch::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

// Only focus that came from the keyboard is shown: a click already says where the user is.
void ZentSwitch::focusInEvent(QFocusEvent* event) {
    // Focus that returns with its window has another reason, so it brings no ring back.
    ringShown_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void ZentSwitch::focusOutEvent(QFocusEvent* event) {
    ringShown_ = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void ZentSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(ringRoom, ringRoom, trackWidth, trackHeight);
    if (ringShown_ && hasFocus()) {
        QColor ring = ZentTheme::accent().current();
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, ringWidth));
        painter.setBrush(Qt::NoBrush);
        // The track spans 3 to 35 across. Growing it by 1.5 puts the pen's middle at 1.5 and 36.5,
        // so the 2-wide stroke covers 0.5 to 2.5 on the left: inside the widget and half a point
        // clear of the track.
        const QRectF around = track.adjusted(-ringWidth / 2 - 0.5, -ringWidth / 2 - 0.5, ringWidth / 2 + 0.5, ringWidth / 2 + 0.5);
        painter.drawRoundedRect(around, around.height() / 2.0, around.height() / 2.0);
    }
    painter.setPen(Qt::NoPen);
    QColor fill = on_ ? ZentTheme::accent().current() : ZentTheme::primary().current();
    if (!on_) fill.setAlphaF(0.12f);
    // Opacity applies to what is drawn from here on, so it dims the track and knob together but
    // not the ring.
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    painter.setBrush(Qt::white);
    const double knob = trackHeight - 4;
    // The knob is 14 across with 2 points of margin: its left edge is at 5 when off and at 35 - 14
    // - 2 = 19 when on.
    painter.drawEllipse(QRectF(on_ ? track.right() - knob - 2 : track.left() + 2, track.top() + 2, knob, knob));
}

}  // namespace zent
