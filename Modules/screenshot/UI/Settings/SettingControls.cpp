/*
 * Draws and wires three small input widgets that never change their own stored value on a click. A
 * click works out the wanted value and hands it to the callback given at construction; the display
 * follows only when the owner calls setOn(), setSelected() or setValue(). A refused change
 * therefore leaves the old value showing.
 */
#include "Settings/SettingControls.h"

#include <algorithm>

#include "ZentKit/Theme/ZentTheme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace screenshot {

SwitchToggle::SwitchToggle(std::function<void(bool)> changed, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(32, 18);
    setCursor(Qt::PointingHandCursor);
    // The button is not checkable, so the wanted state is worked out from on_, which stays as it
    // is until setOn() is called.
    connect(this, &QAbstractButton::clicked, this, [this, changed] { changed(!on_); });
}

void SwitchToggle::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.setPen(Qt::NoPen);
    QColor track = on_ ? zent::ZentTheme::accent().current() : zent::ZentTheme::primary().current();
    if (!on_) track.setAlphaF(0.12f);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), 9, 9);
    painter.setBrush(Qt::white);
    // At the fixed width of 32 the knob sits at x = 16 when on and x = 2 when off, leaving 2
    // pixels at either end.
    painter.drawEllipse(QRectF(on_ ? width() - 16 : 2, 2, 14, 14));
}

SegmentedPicker::SegmentedPicker(std::vector<Option> options, int width, std::function<void(QString)> chosen, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setFixedWidth(width);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto& option : options_) {
        auto* button = new QPushButton(option.title);
        button->setCheckable(true);
        // Exclusivity is left to setSelected(), which can also leave no segment checked.
        button->setAutoExclusive(false);
        QFont font;
        font.setPixelSize(12);
        button->setFont(font);
        QString tag = option.tag;
        connect(button, &QPushButton::clicked, this, [this, tag, chosen] {
            // Qt has already toggled the clicked button by now, so the checks are put back before
            // the callback runs.
            setSelected(selected_);  // the stored choice shows until the page re-reads the settings
            chosen(tag);
        });
        buttons_.push_back(button);
        row->addWidget(button, 1);
    }
}

void SegmentedPicker::setSelected(const QString& tag) {
    selected_ = tag;
    // buttons_ and options_ share their index. A tag that matches no option unchecks every
    // segment, yet selected() still returns it.
    for (std::size_t i = 0; i < options_.size(); ++i) buttons_[i]->setChecked(options_[i].tag == tag);
}

void SegmentedPicker::setEnabled(const QString& tag, bool enabled) {
    if (QPushButton* button = segment(tag)) button->setEnabled(enabled);
}

QPushButton* SegmentedPicker::segment(const QString& tag) const {
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].tag == tag) return buttons_[i];
    return nullptr;
}

Stepper::Stepper(int low, int high, std::function<void(int)> changed, QWidget* parent) : QWidget(parent), low_(low), high_(high) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    label_ = new QLabel;
    QFont font;
    font.setPixelSize(11);
    label_->setFont(font);
    down_ = new QPushButton("−");
    up_ = new QPushButton("+");
    for (QPushButton* b : {down_, up_}) b->setFixedSize(22, 20);
    connect(down_, &QPushButton::clicked, this, [this, changed] {
        // The clamp handles a last partial step: with low 10, step 5 and value 12, the callback
        // gets 10 and not 7.
        if (value_ > low_) changed(std::max(low_, value_ - step_));
    });
    connect(up_, &QPushButton::clicked, this, [this, changed] {
        if (value_ < high_) changed(std::min(high_, value_ + step_));
    });
    row->addWidget(label_);
    row->addWidget(down_);
    row->addWidget(up_);
}

// Shows the value as given, without clamping it to the range. The unit is read only here, so
// setUnit() must come before the setValue() that should show it.
void Stepper::setValue(int value) {
    value_ = value;
    label_->setText(QString::number(value) + unit_);
    down_->setEnabled(value > low_);
    up_->setEnabled(value < high_);
}

}  // namespace screenshot
