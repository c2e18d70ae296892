/*
 * Draws a row of buttons on a rounded chip, with the one whose option equals the bound text filled
 * in the accent colour. No selection is stored: each paint compares the binding with the options,
 * so a click writes the binding and repaints, and a value changed elsewhere needs refresh().
 */
#include "PomoSeg.h"

#include "PomoStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace pomodoro {
namespace {

// One option of the row. It knows just its index and asks the owner at paint time whether it is
// selected and which colour its label takes.
class Segment : public HoverButton {
public:
    Segment(const PomoSeg& owner, std::size_t index, QString label, double height, double font, bool fill,
            std::function<void()> pick)
        : HoverButton(std::move(pick)), owner_(owner), index_(index) {
        setText(label);
        setFont(zent::ZentText::font(font, QFont::DemiBold));
        int h = static_cast<int>(std::lround(height));
        if (fill) {
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // A filling segment may grow but never gets narrower than its label plus 4 px.
            setMinimumWidth(QFontMetricsF(this->font()).horizontalAdvance(label) + 4);
            setFixedHeight(h);
        } else {
            // Rounded up so that the label is not cut: a text 30.2 px wide gives 31 + 20 = 51 px.
            setFixedSize(static_cast<int>(std::ceil(QFontMetricsF(this->font()).horizontalAdvance(label))) + 20, h);
        }
    }
    // Both branches of the constructor set a minimum width, so the hint follows the label in
    // either mode.
    QSize sizeHint() const override { return QSize(minimumWidth(), height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (owner_.isSelected(index_)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(zent::ZentTheme::accent().current());
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        painter.setPen(owner_.labelColor(index_));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    const PomoSeg& owner_;
    std::size_t index_;
};

}  // namespace

PomoSeg::PomoSeg(std::vector<Option> options, Binding<std::string> value, double height, double font, bool border,
                 bool fill, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), value_(std::move(value)), border_(border) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(border ? 3 : 4);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        auto* segment = new Segment(*this, i, options_[i].label, height, font, fill, [this, i] {
            value_.set(options_[i].value);
            // Repaints all segments, since the old choice has to lose its fill as the new one
            // gains it.
            refresh();
        });
        row->addWidget(segment, fill ? 1 : 0);
        segments_.push_back(segment);
    }
    setSizePolicy(fill ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PomoSeg::refresh() {
    for (HoverButton* segment : segments_) segment->update();
}

bool PomoSeg::isSelected(std::size_t index) const {
    // A bound value that matches no option leaves the whole row unselected.
    return index < options_.size() && value_.get() == options_[index].value;
}

QColor PomoSeg::labelColor(std::size_t index) const {
    return isSelected(index) ? QColor(Qt::white) : zent::ZentTheme::text2().current();
}

QColor PomoSeg::outlineColor() const {
    return border_ ? zent::ZentTheme::separator().current() : QColor(Qt::transparent);
}

void PomoSeg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(zent::ZentTheme::chip().current());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    if (border_) {
        painter.setPen(QPen(outlineColor(), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the 1 px pen inside the widget; the radius shrinks with it,
        // from 8 to 7.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    }
}

}  // namespace pomodoro
