/*
 * Draws options as equal segments and reports which one is clicked. The widget stores no
 * selection: painting asks the getter through isSelected(), and a click goes out through the
 * picked callback. segmentRect() serves both painting and hit testing, so what is drawn and what
 * is clicked stay in step.
 */
#include "ZentKit/Theme/ZentSegmentedPicker.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zent {
namespace {

// Room between the background's edge and the segments, on all four sides.
constexpr double inset = 2;
constexpr int pickerHeight = 24;

}  // namespace

// Both callbacks are called without a check for empty, so both must be set.
ZentSegmentedPicker::ZentSegmentedPicker(std::vector<Option> options, std::function<std::optional<std::int64_t>()> selected,
                                 std::function<void(std::int64_t)> picked, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selected_(std::move(selected)), picked_(std::move(picked)) {
    QFont font;
    font.setPixelSize(12);
    setFont(font);
    setFixedHeight(pickerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

bool ZentSegmentedPicker::isSelected(std::size_t index) const {
    // Asked afresh on each call, which means once per segment in a paint, so the getter should be
    // cheap.
    std::optional<std::int64_t> value = selected_();
    return value && index < options_.size() && options_[index].value == *value;
}

QRectF ZentSegmentedPicker::segmentRect(std::size_t index) const {
    // With a width of 244 and three options, each share is (244 - 4) / 3 = 80 and the segments
    // start at 2, 82 and 162. It needs at least one option to divide by; the loops below never get
    // here without one.
    double share = (width() - 2 * inset) / static_cast<double>(options_.size());
    return QRectF(inset + share * static_cast<double>(index), inset, share, pickerHeight - 2 * inset);
}

QSize ZentSegmentedPicker::sizeHint() const {
    int widest = 0;
    for (const Option& option : options_) widest = std::max(widest, fontMetrics().horizontalAdvance(option.label));
    // Segments are equally wide, so the longest label sets the size for all: three options with a
    // widest label of 40 ask for 3 * 60 + 4 = 184.
    return QSize(static_cast<int>(options_.size()) * (widest + 20) + 2 * static_cast<int>(inset), pickerHeight);
}

QSize ZentSegmentedPicker::minimumSizeHint() const {
    return sizeHint();
}

void ZentSegmentedPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (segmentRect(i).contains(event->position())) {
            // The callback comes before the repaint so that the getter can already give the new
            // value. It must not delete this widget, which is still used afterwards. On an edge
            // shared by two segments the earlier one wins, as the loop stops at the first match.
            picked_(options_[i].value);
            update();
            return;
        }
}

void ZentSegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(zent::ZentTheme::chip().current());
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    painter.setFont(font());
    for (std::size_t i = 0; i < options_.size(); ++i) {
        QRectF box = segmentRect(i);
        bool on = isSelected(i);
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(zent::ZentTheme::accent().current());
            painter.drawRoundedRect(box, 5.5, 5.5);
        }
        painter.setPen(on ? QColor(Qt::white) : zent::ZentTheme::primary().current());
        painter.drawText(box, Qt::AlignCenter, options_[i].label);
    }
}

}  // namespace zent
