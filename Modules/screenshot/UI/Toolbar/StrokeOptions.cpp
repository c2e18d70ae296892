/*
 * Builds the small option controls: a row of width dots with a readout, and a pair of buttons for
 * rectangle or brush. Both take the current value at construction and only report clicks; they do
 * not move their own highlight. The toolbar shows a new value by building a new control from the
 * changed state.
 */
#include "Toolbar/StrokeOptions.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace screenshot {
namespace {

// The toolbar is dark in either appearance: its accents are the kit's dark ones.
QColor accent() {
    return zent::ZentTheme::accent().resolve(true);
}

class WidthDot : public QAbstractButton {
public:
    WidthDot(double width, bool selected) : width_(width), selected_(selected) {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString("%1 px").arg(width));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPointF centre = QRectF(rect()).center();
        if (selected_) {
            painter.setPen(QPen(accent(), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, 8, 8);
        }
        // The dot grows with the width but stops short of the selection ring: width 2 gives radius
        // 2, 8 gives 5, and 12 would give 7 but is held at 6.5.
        double radius = std::min(6.5, 1 + width_ / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, radius, radius);
    }

private:
    double width_;
    bool selected_;
};

class ModeButton : public QAbstractButton {
public:
    // Only the pointer to the symbol name is stored, so it must stay valid as long as the button.
    // The callers pass string literals.
    ModeButton(const char* symbol, QString tip, bool active) : symbol_(symbol), active_(active) {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setToolTip(tip);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = accent();
        fill.setAlphaF(0.92f);
        painter.setBrush(active_ ? fill : QColor(0, 0, 0, 0));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        zent::ZentIcon::paint(painter, QRectF(4, 4, 14, 14), symbol_, 1.6, false, Qt::white);
    }

private:
    const char* symbol_;
    bool active_;
};

}  // namespace

const std::vector<double>& WidthPicker::presets() {
    static const std::vector<double> widths{2, 3, 5, 8, 12};
    return widths;
}

// The width need not be a preset, since it can also be changed elsewhere.
WidthPicker::WidthPicker(double width, std::function<void(double)> onWidth, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (double preset : presets()) {
        // Exact comparison works because the presets are whole numbers. A width of 4 matches none
        // of them, so no dot is ringed and only the readout shows "4 px".
        auto* dot = new WidthDot(preset, preset == width);
        connect(dot, &QAbstractButton::clicked, dot, [onWidth, preset] { onWidth(preset); });
        dots_.push_back(dot);
        row->addWidget(dot);
    }
    readout_ = new QLabel(QString("%1 px").arg(width));
    readout_->setTextFormat(Qt::PlainText);
    readout_->setToolTip("滚动鼠标滚轮调整粗细");
    QFont font;
    font.setPixelSize(11);
    readout_->setFont(font);
    readout_->setStyleSheet(QString("color: %1;").arg(zent::ZentTheme::text2().resolve(true).name(QColor::HexArgb)));
    // A minimum width keeps the row from changing size between short texts such as "3 px" and
    // slightly longer ones.
    readout_->setMinimumWidth(34);
    row->addWidget(readout_);
}

// One flag sets both buttons, so exactly one is highlighted.
BrushToggle::BrushToggle(bool brush, std::function<void(bool)> onBrush, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    rect_ = new ModeButton("rectangle", "框选区域", !brush);
    brush_ = new ModeButton("paintbrush", "画笔涂抹", brush);
    // Each button reports a fixed mode rather than flipping the current one, so clicking the
    // active button again just repeats the same choice.
    connect(rect_, &QAbstractButton::clicked, rect_, [onBrush] { onBrush(false); });
    connect(brush_, &QAbstractButton::clicked, brush_, [onBrush] { onBrush(true); });
    row->addWidget(rect_);
    row->addWidget(brush_);
}

}  // namespace screenshot
