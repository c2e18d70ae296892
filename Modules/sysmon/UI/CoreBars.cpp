/*
 * Draws the per-core loads and answers tooltips from the same geometry, so what is painted and
 * what the pointer finds agree. New values trigger a repaint, which lays a faint slot for each
 * core and the bar over it.
 */
#include "CoreBars.h"

#include "SysFigures.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace sysmon {
namespace {

constexpr double spacing = 2;
constexpr double radius = 1.5;

}  // namespace

CoreBars::CoreBars(QWidget* parent) : QWidget(parent) {
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CoreBars::setValues(std::vector<double> values) {
    if (values_ == values) return;
    values_ = std::move(values);
    update();
}

QRectF CoreBars::slotRect(std::size_t index) const {
    double n = static_cast<double>(values_.size());
    // Eight cores in a width of 100 leave 86 after seven gaps, so 10.75 each. A widget narrower
    // than its gaps gives zero, not a negative width.
    double share = std::max(0.0, (width() - spacing * (n - 1)) / n);
    return QRectF(static_cast<double>(index) * (share + spacing), 0, share, rowHeight);
}

QRectF CoreBars::barRect(std::size_t index) const {
    QRectF slot = slotRect(index);
    // Over 100 % (a sampler's rounding) the bar stops at the top of the row.
    double share = std::clamp(values_.at(index) / 100.0, leastShare, 1.0);
    double h = rowHeight * share;
    // y grows downwards, so the top is the row less the bar: 50 % is 11 high and starts at 11.
    return QRectF(slot.left(), rowHeight - h, slot.width(), h);
}

// Tests the whole slot, so an idle core's help appears above its sliver too.
QString CoreBars::helpAt(const QPointF& point) const {
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (slotRect(i).contains(point)) return SysFigures::coreHelp(static_cast<int>(i), values_[i]);
    return {};
}

bool CoreBars::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text = helpAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Marks the tooltip event as handled, even between bars.
        return true;
    }
    return QWidget::event(event);
}

void CoreBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = zent::ZentTheme::primary().current();
    track.setAlphaF(0.06f);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        painter.setBrush(track);
        painter.drawRoundedRect(slotRect(i), radius, radius);
        painter.setBrush(SysFigures::barColor(values_[i]).current());
        painter.drawRoundedRect(barRect(i), radius, radius);
    }
}

}  // namespace sysmon
