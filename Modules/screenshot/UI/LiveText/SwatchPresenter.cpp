/*
 * Shows a picked colour as a painted chip beside two text buttons, and remembers which colour is
 * on show. show() stores the colour and hands a new view to pop_; a click on either line sends the
 * text to copy and a ready message through the relay to onCopy. hide() clears the colour and
 * dismisses the popover.
 */
#include "LiveText/SwatchPresenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace screenshot {
namespace {

QLabel* monoLabel(const QString& text, int size, QFont::Weight weight, const QColor& color) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font("monospace");
    // The hint steers Qt to a fixed-width fallback where no family is called monospace.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(size);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QString("color: %1; background: transparent;").arg(color.name()));
    label->setContentsMargins(4, 1, 4, 1);
    return label;
}

}  // namespace

ColorSwatchView::ColorSwatchView(PickedColor c, std::function<void(QString, QString)> copy, QWidget* parent)
    : QWidget(parent), c_(c) {
    auto* row = new QHBoxLayout(this);
    // Room for the 30-point chip, painted by this view.
    row->setContentsMargins(8 + 30 + 8, 6, 8, 6);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QString hex = c.hex();
    hex_ = new PopButton(monoLabel(hex, 12, QFont::DemiBold, Qt::white), 4, [copy, hex] { copy(hex, "已复制 " + hex); });
    hex_->setToolTip("复制 HEX");
    rgb_ = new PopButton(monoLabel(c.triple(), 11, QFont::Normal, QColor(200, 200, 204)), 4,
                         [copy, c] { copy(c.rgb(), "已复制 RGB"); });
    rgb_->setToolTip("复制 RGB");
    column->addWidget(hex_, 0, Qt::AlignLeft);
    column->addWidget(rgb_, 0, Qt::AlignLeft);
    row->addLayout(column);
    // The two lines may be lower than the chip, so this keeps 6 free above and below it: 42 in
    // all.
    setMinimumHeight(30 + 12);
}

void ColorSwatchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF chip(8, (height() - 30) / 2.0, 30, 30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(int(c_.r), int(c_.g), int(c_.b)));
    painter.drawRoundedRect(chip, 6, 6);
    painter.setPen(QPen(QColor(255, 255, 255, 64), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so the 1-wide stroke lies inside the chip instead of straddling
    // its edge.
    painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void SwatchPresenter::show(PickedColor c, QWidget* view, QPointF point) {
    current_ = c;
    // The view may outlive the presenter's host; the copy goes through a guarded hop.
    auto relay = [this](QString text, QString message) {
        // onCopy is read at click time, so a handler set after show() is still used.
        if (onCopy) onCopy(text, message);
    };
    pop_.present(new ColorSwatchView(c, relay), view, point, false);
}

// Dismissing through pop() directly would leave current() set.
void SwatchPresenter::hide() {
    current_.reset();
    pop_.dismiss();
}

}  // namespace screenshot
