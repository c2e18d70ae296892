/*
 * Shows one of four looks, loading, add button, start form or active run, chosen from the model's
 * snapshot and showForm_. All four are built once in the constructor; refresh then only switches
 * visibility and fills in values. Data comes in through snapChanged, and the buttons of an active
 * run send actions to the model and leave the redraw to the next snapshot. Between snapshots the
 * ticker calls refreshCountdown, which reads the model's clock. Form edits collect in form_ and
 * reach the model in start.
 */
#include "PomoCard.h"

#include "CountdownTicker.h"
#include "ElidedLabel.h"
#include "FormBox.h"
#include "PomoBar.h"
#include "PomoBtn.h"
#include "PomoColors.h"
#include "PomoInput.h"
#include "PomoModel.h"
#include "PomoNumField.h"
#include "PomoSeg.h"
#include "PomoStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pomodoro {
namespace {

using zent::ZentTheme;

// The id "multi" is compared with form_.mode in refreshForm and with the snapshot's mode in
// refreshActive, so it cannot be renamed here alone.
const std::vector<PomoSeg::Option>& modes() {
    static const std::vector<PomoSeg::Option> options{{"single", QStringLiteral("单轮")}, {"multi", QStringLiteral("多轮")}};
    return options;
}

const std::vector<PomoSeg::Option>& reminders() {
    static const std::vector<PomoSeg::Option> options{
        {"notify", QStringLiteral("通知")}, {"visual", QStringLiteral("浮窗")}, {"both", QStringLiteral("两者")}};
    return options;
}

// The dashed "添加番茄钟" button.
class AddButton : public HoverButton {
public:
    explicit AddButton(std::function<void()> action) : HoverButton(std::move(action)) {
        setObjectName("pomo-add");
        setText(QStringLiteral("添加番茄钟"));
        setFont(zent::ZentText::font(12.5, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(40);
    }
    QSize sizeHint() const override { return QSize(120, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel dashed line on whole pixels and keeps it from
        // being cut off at the widget's edge.
        QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isHovered() ? ZentTheme::hover().current() : QColor(Qt::transparent));
        painter.drawRoundedRect(box, 9, 9);
        QPen dashed(ZentTheme::separator().current(), 1);
        // Dash lengths count in pen widths; with a pen of 1 that is 4 pixels drawn and 3 left
        // blank.
        dashed.setDashPattern({4, 3});
        dashed.setMiterLimit(10);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 8.5, 8.5);

        QColor ink = (isHovered() ? PomoStyle::primaryText() : ZentTheme::text2()).current();
        double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
        // Centres the icon (16), the gap (6) and the text as one group. In a width of 200 with
        // text 70 wide, x is 100 - 46 = 54 and the text starts at 76.
        double x = width() / 2.0 - (16 + 6 + textWidth) / 2;
        zent::ZentIcon::paint(painter, QRectF(x, height() / 2.0 - 8, 16, 16), "plus", 1.6, false, ink);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(x + 22, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The phase chip of the header: a capsule behind a short coloured word.
class PhaseChip : public QLabel {
public:
    PhaseChip() {
        setObjectName("pomo-chip");
        setTextFormat(Qt::PlainText);
        setFont(zent::ZentText::font(10.5, QFont::DemiBold));
        // The margins are part of the label's size hint, so the capsule gets its room around the
        // word from them.
        setContentsMargins(7, 1, 7, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZentTheme::chip().current());
        // Half the height as radius turns both ends into half circles.
        double radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // QLabel opens a painter of its own on this widget, and Qt allows just one at a time, so
        // this one has to end first. The label's text then lands on top of the capsule.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The part of the phase still to run, from 0 to 1: 300000 of 1500000 ms gives 0.2. A total below 1
// gives 0 and avoids a division by zero, and the clamp catches a remaining time below zero or
// above the total.
double phaseShare(std::int64_t remaining, std::int64_t total) {
    if (total < 1) return 0;
    double share = static_cast<double>(remaining) / static_cast<double>(total);
    if (std::isnan(share)) return 0;
    return std::clamp(share, 0.0, 1.0);
}

}  // namespace

PomoCard::PomoCard(PomoModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    loading_ = zent::ZentText::plainLabel(QStringLiteral("\u2026"), zent::ZentText::font(12), ZentTheme::text3());
    loading_->setObjectName("pomo-loading");
    loading_->setContentsMargins(0, 6, 0, 6);
    column->addWidget(loading_);

    add_ = new AddButton([this] { setShowForm(true); });
    column->addWidget(add_);

    formView_ = buildForm();
    column->addWidget(formView_);

    active_ = buildActive();
    column->addWidget(active_);

    // Has to exist before the first refresh below, which already calls setCounting on it.
    ticker_ = new CountdownTicker(this, [this] { refreshCountdown(); });
    connect(&model_, &PomoModel::snapChanged, this, [this] { refresh(); });
    // The model may already hold a snapshot, and no signal would come for that one.
    refresh();
}

QWidget* PomoCard::buildForm() {
    auto* box = new FormBox([this] { start(); });
    box->setObjectName("pomo-form");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    // Edits travel through the binding into form_, so start reads form_ and not the field.
    labelField_ = pomoInput(QStringLiteral("专注做什么(可选)"), Binding<std::string>::to(form_.label), false, 12);
    labelField_->setObjectName("pomo-label-field");
    column->addWidget(labelField_);

    // The mode has a setter of its own, unlike the other bindings here, because changing it also
    // has to show or hide the rest and rounds fields.
    modeSeg_ = new PomoSeg(modes(), {[this] { return form_.mode; },
                                     [this](std::string mode) {
                                         form_.mode = std::move(mode);
                                         refreshForm();
                                     }},
                           24, 11.5, false, true);
    modeSeg_->setObjectName("pomo-mode");
    column->addWidget(modeSeg_);

    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(6);
    workField_ = new PomoNumField(QStringLiteral("专注"), Binding<std::int64_t>::to(form_.work));
    workField_->setObjectName("pomo-work");
    restField_ = new PomoNumField(QStringLiteral("休息"), Binding<std::int64_t>::to(form_.rest));
    restField_->setObjectName("pomo-rest");
    roundsField_ = new PomoNumField(QStringLiteral("轮数"), Binding<std::int64_t>::to(form_.rounds));
    roundsField_->setObjectName("pomo-rounds");
    for (QWidget* field : {static_cast<QWidget*>(workField_), static_cast<QWidget*>(restField_),
                           static_cast<QWidget*>(roundsField_)})
        numbers->addWidget(field, 1);
    // The equal stretches split the row among the fields that are visible, so in single mode the
    // focus field gets the full width.
    column->addLayout(numbers);

    reminderSeg_ = new PomoSeg(reminders(), Binding<std::string>::to(form_.reminder), 24, 11, false, true);
    reminderSeg_->setObjectName("pomo-reminder");
    column->addWidget(reminderSeg_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* startButton = new PomoBtn(true, std::nullopt, [this] { start(); }, PomoBtn::Label::of(QStringLiteral("开始")));
    startButton->setObjectName("pomo-start");
    auto* cancel = new PomoBtn(false, std::nullopt, [this] { setShowForm(false); }, PomoBtn::Label::of(QStringLiteral("取消")));
    cancel->setObjectName("pomo-cancel");
    buttons->addWidget(startButton, 1);
    buttons->addWidget(cancel, 1);
    column->addLayout(buttons);
    return box;
}

QWidget* PomoCard::buildActive() {
    auto* box = new QWidget;
    box->setObjectName("pomo-active");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    title_ = new ElidedLabel;
    title_->setObjectName("pomo-title");
    title_->setFont(zent::ZentText::font(12.5, QFont::DemiBold));
    zent::ZentText::setColor(title_, PomoStyle::primaryText());
    header->addWidget(title_, 1);
    roundText_ = zent::ZentText::plainLabel({}, PomoStyle::digits(11), ZentTheme::text3());
    roundText_->setObjectName("pomo-round");
    header->addWidget(roundText_);
    chip_ = new PhaseChip;
    header->addWidget(chip_);
    column->addLayout(header);

    // doneBox_ and runningBox_ sit one below the other under the shared header; refreshActive
    // shows exactly one of them.
    doneBox_ = new QWidget;
    auto* done = new QVBoxLayout(doneBox_);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(8);
    auto* cheer = zent::ZentText::plainLabel(QStringLiteral("🎉 全部完成,辛苦啦"), zent::ZentText::font(15, QFont::Bold), ZentTheme::good());
    cheer->setObjectName("pomo-done-text");
    cheer->setAlignment(Qt::AlignCenter);
    cheer->setContentsMargins(0, 8, 0, 8);
    done->addWidget(cheer);
    auto* doneButtons = new QHBoxLayout;
    doneButtons->setSpacing(6);
    auto* again = new PomoBtn(true, std::nullopt, [this] { model_.restart(); }, PomoBtn::Label::of(QStringLiteral("再来一轮")));
    again->setObjectName("pomo-restart");
    auto* end = new PomoBtn(false, std::nullopt, [this] { model_.act("pomo.stop"); }, PomoBtn::Label::of(QStringLiteral("结束")));
    end->setObjectName("pomo-end");
    doneButtons->addWidget(again, 1);
    doneButtons->addWidget(end, 1);
    done->addLayout(doneButtons);
    column->addWidget(doneBox_);

    runningBox_ = new QWidget;
    auto* running = new QVBoxLayout(runningBox_);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(8);
    countdown_ = zent::ZentText::plainLabel({}, PomoStyle::digits(34, QFont::Bold, 1), PomoStyle::primaryText());
    countdown_->setObjectName("pomo-countdown");
    countdown_->setAlignment(Qt::AlignCenter);
    running->addWidget(countdown_);
    bar_ = new PomoBar;
    bar_->setObjectName("pomo-bar");
    running->addWidget(bar_);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    pause_ = new PomoBtn(false, QStringLiteral("暂停"), {}, PomoBtn::Label::symbol("pause"));
    pause_->setObjectName("pomo-pause");
    // Pause or resume is decided at the click, from the same paused flag that refreshActive uses
    // for the icon, so one button serves both ways. Without a snapshot it sends pause.
    pause_->setAction([this] {
        bool paused = model_.snap() && model_.snap()->paused;
        model_.act(paused ? "pomo.resume" : "pomo.pause");
    });
    auto* skip = new PomoBtn(false, QStringLiteral("跳过本阶段"), [this] { model_.act("pomo.skip"); }, PomoBtn::Label::symbol("chevron"));
    skip->setObjectName("pomo-skip");
    auto* stop = new PomoBtn(false, QStringLiteral("结束"), [this] { model_.act("pomo.stop"); }, PomoBtn::Label::symbol("x"));
    stop->setObjectName("pomo-stop");
    for (PomoBtn* button : {pause_, skip, stop}) controls->addWidget(button, 1);
    running->addLayout(controls);
    column->addWidget(runningBox_);
    return box;
}

bool PomoCard::ticking() const {
    return ticker_->ticking();
}

// The order of the tests sets the priority. A missing snapshot beats everything, and an active run
// beats an open form. showForm_ is left alone meanwhile, so a form that was open when a run
// appeared comes back once that run is no longer active.
PomoCard::Look PomoCard::look() const {
    const auto& snap = model_.snap();
    if (!snap) return Look::loading;
    if (snap->active) return Look::active;
    return showForm_ ? Look::form : Look::add;
}

void PomoCard::refresh() {
    // Seeding comes before the look is chosen, and the fields are rewritten only when seed returns
    // true; other snapshots leave them as they are.
    if (form_.seed(model_.snap(), true)) refreshForm();
    Look now = look();
    loading_->setVisible(now == Look::loading);
    add_->setVisible(now == Look::add);
    formView_->setVisible(now == Look::form);
    active_->setVisible(now == Look::active);
    if (now == Look::active) refreshActive();
    // A run in its done phase still has the active look but nothing to count down. look() returns
    // active only when there is a snapshot, so the dereference holds.
    ticker_->setCounting(now == Look::active && model_.snap()->phase != "done");
}

// Brings the fields in line with form_ after it changed from outside them. Rest and rounds are
// merely hidden in single mode; their values stay in form_ and show again with "multi".
void PomoCard::refreshForm() {
    labelField_->refresh();
    modeSeg_->refresh();
    reminderSeg_->refresh();
    workField_->refresh();
    restField_->refresh();
    roundsField_->refresh();
    bool multi = form_.mode == "multi";
    restField_->setVisible(multi);
    roundsField_->setVisible(multi);
}

// Dereferences the snapshot unchecked, so it may be called only while look() is active, as refresh
// does.
void PomoCard::refreshActive() {
    const PomoSnapshot& snap = *model_.snap();
    title_->setText(QString::fromStdString(snap.label));
    bool multi = snap.mode == "multi";
    roundText_->setVisible(multi);
    // The round is capped at the total: round 5 of 4 would show as 4/4.
    if (multi) roundText_->setText(QStringLiteral("%1/%2").arg(std::min(snap.round, snap.rounds)).arg(snap.rounds));
    bool rest = snap.phase == "rest";
    bool done = snap.phase == "done";
    // Any phase other than "rest" and "done" is shown as focus, here and in the colours below.
    chip_->setText(rest ? QStringLiteral("休息") : done ? QStringLiteral("完成") : QStringLiteral("专注"));
    zent::ZentText::setColor(chip_, rest ? restBlue() : done ? ZentTheme::good() : ZentTheme::accent());
    doneBox_->setVisible(done);
    runningBox_->setVisible(!done);
    // The hidden countdown and bar keep their last values until a run shows them again.
    if (done) return;
    zent::ZentText::setColor(countdown_, rest ? restBlue() : PomoStyle::primaryText());
    bar_->setFillColor(rest ? restBlue() : ZentTheme::accent());
    pause_->setLabel(PomoBtn::Label::symbol(snap.paused ? "play" : "pause"));
    pause_->setHelp(snap.paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
    // Shows a new phase or a pause at once instead of at the ticker's next tick.
    refreshCountdown();
}

// Runs on each tick as well as on each snapshot of a running phase. The time left is worked out
// from the clock and not counted down by ticks, so a late or missed tick causes no drift.
void PomoCard::refreshCountdown() {
    const auto& snap = model_.snap();
    if (!snap) return;
    std::int64_t remaining = snap->remaining(model_.clock().nowMs());
    countdown_->setText(QString::fromStdString(mmss(remaining)));
    bar_->setShare(phaseShare(remaining, snap->phaseTotalMs));
}

double PomoCard::share() const {
    // The share the bar is heading for, which the drawn fill reaches only when its animation ends.
    return bar_->share();
}

void PomoCard::setShowForm(bool show) {
    showForm_ = show;
    refresh();
    // Focus is requested after refresh has made the form visible, and only if it really is:
    // without a snapshot, or with an active run, show alone does not bring up the form.
    if (show && look() == Look::form) labelField_->setFocus();
}

void PomoCard::start() {
    // The record is built from form_ before started() gets to change it. The label field is then
    // refreshed to show form_.label as that call left it.
    model_.start(form_.startRecord(true));
    form_.started();
    labelField_->refresh();
    // Closing the form now means that the add button, not the form, appears when the run is over.
    setShowForm(false);
}

}  // namespace pomodoro
