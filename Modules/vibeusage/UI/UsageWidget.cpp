/*
 * Draws a fixed-size panel widget with the model's highest percentage, or a gauge icon when there
 * is none. The model's snapChanged signal leads to refresh, which rewrites the tooltip and
 * schedules a repaint; paintEvent then asks the model again through numberText and numberColor. No
 * value is cached here, and the model is held by reference, so it must outlive the widget.
 */
#include "UsageWidget.h"

#include "UsageModel.h"
#include "UsageStyle.h"
#include "UsageText.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

namespace vibeusage {

UsageWidget::UsageWidget(UsageModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("usage-widget");
    setFixedSize(26, 26);
    // With this as the context object, Qt drops the connection when the widget is destroyed.
    connect(&model_, &UsageModel::snapChanged, this, [this] { refresh(); });
    // Sets the tooltip at once, without waiting for the first signal.
    refresh();
}

QString UsageWidget::numberText() const {
    auto pct = model_.maxPct();
    return pct ? wholePercent(*pct) : QString();
}

QColor UsageWidget::numberColor() const {
    auto pct = model_.maxPct();
    return (pct ? UsageStyle::widgetTint(*pct) : zent::ZentTheme::text3()).current();
}

void UsageWidget::refresh() {
    QString tip = QStringLiteral("vibe coding 用量");
    if (auto pct = model_.maxPct()) tip += QStringLiteral(" ") + wholePercent(*pct) + QStringLiteral("%");
    setToolTip(tip);
    update();
}

void UsageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QString number = numberText();
    if (number.isEmpty()) {
        QRectF box(width() / 2.0 - 8.5, height() / 2.0 - 8.5, 17, 17);
        zent::ZentIcon::paint(painter, box, "gauge.with.dots.needle.67percent", 1.6, false, numberColor());
        return;
    }
    // The number and a smaller "%" on one baseline, no space between, centred as a pair;
    // three digits ("121", "999") take a smaller size so that the pair stays inside the box.
    const QString percent = QStringLiteral("%");
    // Leaves one pixel free on each side: 26 - 2 = 24.
    const double room = width() - 2;
    double scale = 1;
    QFont big, small;
    double numberWidth = 0, total = 0;
    // Shrinks both fonts together, 5% of the full size at a time, until the pair fits. The lower
    // bound on scale ends the loop even if the text is still too wide.
    for (;;) {
        big = zent::ZentText::font(11 * scale, QFont::Bold);
        small = zent::ZentText::font(8 * scale, QFont::DemiBold);
        numberWidth = QFontMetricsF(big).horizontalAdvance(number);
        total = numberWidth + QFontMetricsF(small).horizontalAdvance(percent);
        if (total <= room || scale <= 0.5) break;
        scale -= 0.05;
    }
    QFontMetricsF bigMetrics(big);
    double x = (width() - total) / 2;
    // Centres the span from ascent to descent: with ascent 10 and descent 3 the baseline is (26 +
    // 10 - 3) / 2 = 16.5.
    double baseline = (height() + bigMetrics.ascent() - bigMetrics.descent()) / 2;
    painter.setPen(numberColor());
    painter.setFont(big);
    painter.drawText(QPointF(x, baseline), number);
    painter.setFont(small);
    painter.drawText(QPointF(x + numberWidth, baseline), percent);
}

}  // namespace vibeusage
