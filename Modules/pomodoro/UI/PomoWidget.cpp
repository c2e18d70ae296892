/*
 * Paints the timer icon in the colour of the current phase and keeps its tooltip in step with the
 * model. The model's snapChanged signal and pointer changes both end in refresh(), which renews
 * the tooltip and schedules a repaint. Painting then derives phase, icon and colour from the
 * snapshot again, so no copy of that state is kept here.
 */
#include "PomoWidget.h"

#include "PomoColors.h"
#include "PomoModel.h"
#include "PomoStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

namespace pomodoro {

PomoWidget::PomoWidget(PomoModel& model, QWidget* parent)
    : HoverButton([&model] { model.ctx().showWindow("float"); }, parent), model_(model) {
    setObjectName("pomo-widget");
    setFixedSize(30, 30);
    connect(&model_, &PomoModel::snapChanged, this, [this] { refresh(); });
    refresh();
}

std::string PomoWidget::phase() const {
    const auto& snap = model_.snap();
    return snap && snap->active ? snap->phase : std::string("idle");
}

std::string PomoWidget::iconName() const {
    return phase() == "done" ? "check" : "timer";
}

// The three phase colours take precedence over hover; the icon brightens under the pointer when
// idle or in a phase not listed here.
QColor PomoWidget::iconColor() const {
    std::string now = phase();
    if (now == "work") return zent::ZentTheme::accent().current();
    if (now == "rest") return restBlue().current();
    if (now == "done") return zent::ZentTheme::good().current();
    return (isHovered() ? PomoStyle::primaryText() : zent::ZentTheme::text2()).current();
}

// The time is fixed as text at this call, so it stays as it was until the next snapshot or hover
// change calls refresh().
QString PomoWidget::currentToolTip() const {
    const auto& snap = model_.snap();
    if (!snap || !snap->active || snap->phase == "done") return QStringLiteral("番茄钟");
    return QStringLiteral("番茄钟 · 剩余 ") + QString::fromStdString(mmss(snap->remaining(model_.clock().nowMs())));
}

void PomoWidget::refresh() {
    setToolTip(currentToolTip());
    update();
}

void PomoWidget::hoverChanged() {
    refresh();
}

void PomoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(zent::ZentTheme::hover().current());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    QRectF box(width() / 2.0 - 8.5, height() / 2.0 - 8.5, 17, 17);
    zent::ZentIcon::paint(painter, box, iconName(), 1.6, false, iconColor());
}

}  // namespace pomodoro
