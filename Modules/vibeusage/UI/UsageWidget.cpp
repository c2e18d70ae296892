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
    connect(&model_, &UsageModel::snapChanged, this, [this] { refresh(); });
    refresh();
}

QString UsageWidget::numberText() const {
    auto pct = model_.maxPct();
    return pct ? wholePercent(*pct) : QString();
}

QColor UsageWidget::numberColor() const {
    auto pct = model_.maxPct();
    return pct ? UsageStyle::widgetTint(*pct) : zent::ZentTheme::text3().current();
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
    // The number and a smaller "%" on one baseline, no space between, centred as a pair.
    QFont big = UsageStyle::font(11, QFont::Bold);
    QFont small = UsageStyle::font(8, QFont::DemiBold);
    QFontMetricsF bigMetrics(big), smallMetrics(small);
    const QString percent = QStringLiteral("%");
    double numberWidth = bigMetrics.horizontalAdvance(number);
    double total = numberWidth + smallMetrics.horizontalAdvance(percent);
    double x = (width() - total) / 2;
    double baseline = (height() + bigMetrics.ascent() - bigMetrics.descent()) / 2;
    painter.setPen(numberColor());
    painter.setFont(big);
    painter.drawText(QPointF(x, baseline), number);
    painter.setFont(small);
    painter.drawText(QPointF(x + numberWidth, baseline), percent);
}

}  // namespace vibeusage
