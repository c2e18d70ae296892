/*
 * Draws a dialog button sized to its label: accent-filled when primary, otherwise transparent
 * until hovered. Measuring and painting both take their font from labelFont(), so the text fits
 * its box.
 */
#include "DialogButton.h"

#include "CalStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QFontMetrics>
#include <QPainter>

namespace calendar {
namespace {

QFont labelFont(bool primary) {
    return zent::ZentText::font(12.5, primary ? QFont::DemiBold : QFont::Normal);
}

QSize sizeFor(const QString& label, bool primary) {
    QFontMetrics metrics(labelFont(primary));
    // The padding covers both sides: a 40-pixel primary label gives 40 + 2 * 16 = 72.
    return QSize(metrics.horizontalAdvance(label) + 2 * (primary ? 16 : 13), metrics.height() + 14);
}

}  // namespace

// The base is built before primary_ is set, so sizing uses the parameter; draw() runs only later,
// at paint time.
DialogButton::DialogButton(const QString& label, bool primary, std::function<void()> action, QWidget* parent)
    : PlainButton(sizeFor(label, primary), [this](QPainter& painter, const PlainButton&) { draw(painter); },
                  std::move(action), parent),
      primary_(primary) {
    setText(label);
}

void DialogButton::draw(QPainter& painter) const {
    using zent::ZentTheme;
    if (!isEnabled()) painter.setOpacity(disabledOpacity);
    QColor fill = primary_ ? ZentTheme::accent().current() : isHovered() ? ZentTheme::hover().current() : QColor(Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setFont(labelFont(primary_));
    painter.setPen(primary_ ? QColor(Qt::white) : ZentTheme::text2().current());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace calendar
