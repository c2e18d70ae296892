/*
 * Lays two scrolling columns out around a colon and paints the band that marks the chosen row.
 * Each column receives its own binding and writes picks straight through it, so no time is stored
 * here. The columns are transparent, which lets the band show from behind.
 */
#include "TimeWheel.h"

#include "CalStyle.h"
#include "WheelColumn.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace calendar {

TimeWheel::TimeWheel(Binding<int> hour, Binding<int> minute, QWidget* parent) : QWidget(parent) {
    setObjectName("cal-time-wheel");
    setFixedHeight(WheelColumn::columnHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    hours_ = new WheelColumn(24, std::move(hour));
    hours_->setObjectName("wheel-hours");
    minutes_ = new WheelColumn(60, std::move(minute));
    minutes_->setObjectName("wheel-minutes");
    auto* colon = zent::ZentText::plainLabel(QStringLiteral(":"), zent::ZentText::font(16, QFont::Bold), zent::ZentTheme::text2());
    colon->setContentsMargins(0, 0, 0, 1);
    row->addStretch(1);
    row->addWidget(hours_);
    row->addWidget(colon);
    row->addWidget(minutes_);
    row->addStretch(1);
}

void TimeWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(zent::ZentTheme::chip().current());
    const int band = WheelColumn::rowHeight;
    // The band covers the middle of three rows: with a height of 90 and a band of 30, its top is
    // (90 - 30) / 2 = 30.
    painter.drawRoundedRect(QRectF(26, (height() - band) / 2.0, width() - 52, band), 8, 8);
}

}  // namespace calendar
