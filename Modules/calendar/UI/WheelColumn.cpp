#include "WheelColumn.h"

#include "CalStyle.h"
#include "PlainButton.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace calendar {
namespace {

// Rows fade out towards both ends: clear at the edges, opaque over the middle 40 %.
double fade(double y) {
    const double t = std::clamp(y / WheelColumn::columnHeight, 0.0, 1.0);
    if (t < 0.3) return t / 0.3;
    if (t > 0.7) return (1 - t) / 0.3;
    return 1;
}

}  // namespace

WheelColumn::WheelColumn(int count, Binding<int> value, QWidget* parent)
    : QScrollArea(parent), count_(count), value_(std::move(value)) {
    setFixedSize(columnWidth, columnHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    // A row's worth of room above the first and below the last, so each can stand in the middle.
    stack->setContentsMargins(0, rowHeight, 0, rowHeight);
    stack->setSpacing(0);
    for (int i = 0; i < count_; ++i) {
        auto* row = new PlainButton(QSize(columnWidth, rowHeight), [this, i](QPainter& painter, const PlainButton& b) {
            const bool chosen = value_.get() == i;
            painter.setOpacity(fade(b.mapTo(viewport(), QPointF(0, rowHeight / 2.0)).y()));
            QFont font = zent::ZentText::font(16, chosen ? QFont::Bold : QFont::Normal);
            painter.setFont(font);
            painter.setPen((chosen ? CalStyle::primaryText() : zent::ZentTheme::text3()).current());
            painter.drawText(b.rect(), Qt::AlignCenter, QString::asprintf("%02d", i));
        }, [this, i] { setPos(i, true); });
        row->setObjectName(QStringLiteral("wheel-row-%1").arg(i));
        rows_.push_back(row);
        stack->addWidget(row);
    }
    setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on; the band must show through

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int offset) {
        scrolled(offset);
        viewport()->update();  // a scroll may move pixels without repainting, and the fade moves with it
    });
}

void WheelColumn::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (placed_) return;
    placed_ = true;
    widget()->adjustSize();
    // The first position is taken as it is: it only shows the value, it does not write it.
    const int row = std::clamp(value_.get(), 0, count_ - 1);
    pos_ = row;
    QSignalBlocker quiet(verticalScrollBar());
    verticalScrollBar()->setValue(row * rowHeight);
}

void WheelColumn::setPos(int row, bool animated) {
    row = std::clamp(row, 0, count_ - 1);
    takeRow(row);
    if (motion_) motion_->stop();
    const int target = row * rowHeight;
    if (!animated) {
        verticalScrollBar()->setValue(target);
        return;
    }
    motion_ = zent::ZentMotion::animate(this, verticalScrollBar()->value(), target,
                                        zent::ZentAnimation{QEasingCurve::OutQuad, 250},
                                        [this](double offset) { verticalScrollBar()->setValue(std::lround(offset)); });
}

void WheelColumn::takeRow(int row) {
    if (pos_ == row) return;
    pos_ = row;
    value_.set(row);
    for (PlainButton* button : rows_) button->update();
}

void WheelColumn::scrolled(int offset) {
    // An animated move took its row when it started; the rows it glides past are not choices.
    if (!placed_ || motion_) return;
    takeRow(std::clamp(static_cast<int>(std::lround(double(offset) / rowHeight)), 0, count_ - 1));
}

void WheelColumn::wheelEvent(QWheelEvent* event) {
    // One row per notch, so that every gesture ends on a whole row.
    wheelRest_ += event->angleDelta().y();
    const int steps = wheelRest_ / 120;
    wheelRest_ %= 120;
    if (steps != 0) setPos(pos_.value_or(0) - steps, true);
    event->accept();
}

}  // namespace calendar
