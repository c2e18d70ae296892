/*
 * Paints text wrapped to the widget's width, so its height depends on the width it is given.
 * Measuring and painting go through the same layout routine, which keeps the height reported to
 * the parent layout equal to the height drawn. A changed text asks for both a new geometry and a
 * repaint, while an equal one asks for neither.
 */
#include "DimText.h"

#include "UsageStyle.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vibeusage {

DimText::DimText(QWidget* parent) : QWidget(parent) {
    setFont(zent::ZentText::font(10.5));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DimText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

double DimText::layOut(double width, QPainter* painter) const {
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The gap goes before every line but the first: three lines of height 15 give 3*15 + 2*2 =
        // 49, with no gap after the last.
        if (lines++ > 0) y += lineSpacing;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    if (painter) layout.draw(painter, QPointF(0, 0));
    return y;
}

int DimText::heightForWidth(int width) const {
    // Rounded up so that a fractional height does not cut the last line.
    return static_cast<int>(std::ceil(layOut(width, nullptr)));
}

QSize DimText::sizeHint() const {
    int width = fontMetrics().horizontalAdvance(text_) + 1;
    return QSize(width, heightForWidth(width));
}

QSize DimText::minimumSizeHint() const {
    // Narrow on purpose: the text wraps rather than widening the card.
    return QSize(0, fontMetrics().height());
}

void DimText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(UsageStyle::secondaryText().current());
    layOut(width(), &painter);
}

}  // namespace vibeusage
