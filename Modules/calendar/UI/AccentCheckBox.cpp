/*
 * Paints a check box by hand in the theme's colours, with its label beside it, while QCheckBox
 * keeps the state and handles input. The size hint and the painting share the same box side and
 * gap, so a change to the layout must reach both.
 */
#include "AccentCheckBox.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace calendar {
namespace {

constexpr int gap = 6;  // between the box and the text

}  // namespace

AccentCheckBox::AccentCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

QSize AccentCheckBox::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(boxSide + gap + metrics.horizontalAdvance(text()), std::max(boxSide, metrics.height()));
}

void AccentCheckBox::paintEvent(QPaintEvent*) {
    using zent::ZentTheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset and the side shortened by one keep a 1-pixel outline inside boxSide and
    // on whole pixels.
    const QRectF box(0.5, (height() - boxSide) / 2.0 + 0.5, boxSide - 1, boxSide - 1);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZentTheme::accent().current());
        painter.drawRoundedRect(box, 3.5, 3.5);
        QPainterPath tick;
        // The tick is placed relative to the box's edges, so it moves along when the box is
        // centred in a taller widget.
        tick.moveTo(box.left() + 3, box.center().y() + 0.5);
        tick.lineTo(box.left() + 5.5, box.bottom() - 3.5);
        tick.lineTo(box.right() - 3, box.top() + 3.5);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(ZentTheme::separator().current(), 1));
        painter.setBrush(ZentTheme::chip().current());
        painter.drawRoundedRect(box, 3.5, 3.5);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(QRectF(boxSide + gap, 0, width() - boxSide - gap, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace calendar
