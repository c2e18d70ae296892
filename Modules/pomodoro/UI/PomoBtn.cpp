/*
 * Paints a button with either an icon or centred text, in accent or chip colours. The label can be
 * swapped while the button lives, and colours and opacity are worked out at paint time from
 * primary_ and the hover flag, so a change needs only a repaint.
 */
#include "PomoBtn.h"

#include "PomoStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

namespace pomodoro {

PomoBtn::PomoBtn(bool primary, std::optional<QString> help, std::function<void()> action, Label label, QWidget* parent)
    : HoverButton(std::move(action), parent), primary_(primary) {
    setFont(zent::ZentText::font(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(30);
    setLabel(std::move(label));
    setHelp(std::move(help));
}

void PomoBtn::setLabel(Label label) {
    label_ = std::move(label);
    // The base button's text follows the label, and is empty for an icon.
    setText(label_.text);
    update();
}

void PomoBtn::setHelp(std::optional<QString> help) {
    // No help means an empty tooltip, which Qt does not show.
    setToolTip(help.value_or(QString()));
}

QColor PomoBtn::fillColor() const {
    if (primary_) return zent::ZentTheme::accent().current();
    return isHovered() ? zent::ZentTheme::hover().current() : zent::ZentTheme::chip().current();
}

QColor PomoBtn::foreground() const {
    return primary_ ? QColor(Qt::white) : PomoStyle::primaryText().current();
}

double PomoBtn::opacity() const {
    return primary_ && isHovered() ? 0.9 : 1.0;
}

void PomoBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the first drawing call, so the fill and the label fade together.
    painter.setOpacity(opacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // The icon wins if a label carries both. An edge of 15 in the height of 30 puts its top at
    // 7.5.
    if (!label_.icon.empty()) {
        double edge = label_.iconSize;
        QRectF box(width() / 2.0 - edge / 2, height() / 2.0 - edge / 2, edge, edge);
        zent::ZentIcon::paint(painter, box, label_.icon, label_.stroke, false, foreground());
    } else {
        painter.setPen(foreground());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, label_.text);
    }
}

}  // namespace pomodoro
