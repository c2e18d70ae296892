/*
 * Shows a value as a percentage beside two painted arrows, and turns clicks on them and the Up and
 * Down keys into steps. Both kinds of input go through stepBy(), which asks next() for the target
 * and passes it to step_. The value is not stored here: value_ is called again for each refresh,
 * step and repaint. Whoever changes the value must therefore call refresh() to bring the label up
 * to date.
 */
#include "ThresholdStepper.h"

#include "UsageStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vibeusage {
namespace {

using zent::ZentTheme;

// The two stacked arrows: the upper half steps up, the lower half down.
class StepArrows : public QWidget {
public:
    explicit StepArrows(ThresholdStepper& owner) : owner_(owner) {
        setObjectName("arrows");
        setFixedSize(15, 22);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // At a height of 22, y below 11 steps up; 11 itself already steps down.
        if (event->position().y() < height() / 2.0)
            owner_.stepUp();
        else
            owner_.stepDown();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays sharp
        // and is not cut at the widget's edge.
        QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor line = ZentTheme::primary().current();
        line.setAlphaF(0.15f);
        painter.setPen(QPen(line, 1));
        painter.setBrush(ZentTheme::chip().current());
        painter.drawRoundedRect(box, 4, 4);
        painter.drawLine(QPointF(box.left() + 2, height() / 2.0), QPointF(box.right() - 2, height() / 2.0));
        // An arrow with no next value is drawn in the dimmer colour. It still takes clicks, but
        // stepBy() then does nothing.
        chevron(painter, height() / 4.0, true, owner_.next(true).has_value());
        chevron(painter, height() * 3 / 4.0, false, owner_.next(false).has_value());
    }

private:
    void chevron(QPainter& painter, double centreY, bool up, bool enabled) {
        QColor color = (enabled ? UsageStyle::primaryText() : ZentTheme::text3()).current();
        painter.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // y grows downwards, so a negative rise puts the tip above the two ends: for the up arrow
        // the tip lies 1.6 above centreY and the ends 1.6 below.
        double cx = width() / 2.0, half = 3, rise = up ? -1.6 : 1.6;
        QPainterPath path;
        path.moveTo(cx - half, centreY - rise);
        path.lineTo(cx, centreY + rise);
        path.lineTo(cx + half, centreY - rise);
        painter.drawPath(path);
    }

    // Adding the arrows to the stepper's layout makes the stepper their parent, so it is there for
    // as long as they take events.
    ThresholdStepper& owner_;
};

}  // namespace

ThresholdStepper::ThresholdStepper(Range range, std::function<std::int64_t()> value,
                                   std::function<void(std::int64_t)> step, QWidget* parent)
    : QWidget(parent), range_(range), value_(std::move(value)), step_(std::move(step)) {
    // The keys work after tabbing here; a click does not move the focus to the stepper.
    setFocusPolicy(Qt::TabFocus);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    label_ = new QLabel;
    label_->setObjectName("value");
    label_->setTextFormat(Qt::PlainText);
    // Qt 6.4 cannot ask for tabular figures; the system sans used here has them by default.
    label_->setFont(zent::ZentText::font(13));
    line->addWidget(label_, 0, Qt::AlignVCenter);
    arrows_ = new StepArrows(*this);
    line->addWidget(arrows_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Comes last because it needs both child widgets. It also calls value_, so that callback must
    // already work during construction.
    refresh();
}

void ThresholdStepper::refresh() {
    zent::ZentText::setColor(label_, UsageStyle::primaryText());
    label_->setText(QString::number(value_()) + QStringLiteral("%"));
    // The arrows need a repaint too, since a new value may reach or leave an end of the range.
    arrows_->update();
}

std::optional<std::int64_t> ThresholdStepper::next(bool up) const {
    std::int64_t now = value_();
    // A value outside the range (a hand-edited configuration file) steps back into it.
    if (up ? now >= range_.highest : now <= range_.lowest) return std::nullopt;
    // With a range of 50 to 100 in steps of 5, 98 goes up to 100, not 103. A stray 40 goes up to
    // 50, since 45 is clamped, and has no step down.
    return std::clamp(up ? now + range_.step : now - range_.step, range_.lowest, range_.highest);
}

void ThresholdStepper::stepBy(bool up) {
    if (auto value = next(up)) step_(*value);
}

// Up and Down are consumed even at the end of the range; other keys go to the base class, which
// leaves them to the parent.
void ThresholdStepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up)
        stepUp();
    else if (event->key() == Qt::Key_Down)
        stepDown();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace vibeusage
