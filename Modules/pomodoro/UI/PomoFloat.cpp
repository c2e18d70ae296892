/*
 * Draws the floating card and switches it between four views that are all built once in the
 * constructor and then shown or hidden. Model signals, the mode switch and the form's buttons lead
 * to refresh(), which works out the look from showForm_ and the snapshot, updates texts and
 * colours, starts or stops the ticker and finally sends the height the look needs. Form input
 * collects in form_ until start() hands it to the model, while the other buttons send actions and
 * wait for the next snapshot to change the view. The flash edge runs beside this, as an animated
 * width that paintEvent() draws.
 */
#include "PomoFloat.h"

#include "CountdownTicker.h"
#include "FloatFormBtn.h"
#include "FloatMini.h"
#include "FormBox.h"
#include "NumberEdit.h"
#include "PomoColors.h"
#include "PomoInput.h"
#include "PomoModel.h"
#include "PomoSeg.h"
#include "PomoStyle.h"
#include "StepKey.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Theme/ZentCloseButton.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pomodoro {
namespace {

using zent::ZentTheme;

// The stepper box behind − number unit +.
class StepBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The pen is 1 wide and centred on its path, so the half-point inset keeps the whole stroke
    // inside the widget. The radius of 7.5 plus half the pen gives an outer corner of 8.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ZentTheme::separator().current(), 1));
        painter.setBrush(ZentTheme::chip().current());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    }
};

constexpr int countdownHeight = 48;

// The stretches at both ends keep the items centred, also when some of them are hidden. The box
// has no parent yet; the caller's layout adopts it, as this layout adopts the items.
QWidget* row(std::initializer_list<QWidget*> items, int spacing) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (QWidget* item : items) layout->addWidget(item);
    layout->addStretch(1);
    return box;
}

}  // namespace

PomoFloat::PomoFloat(PomoModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("pomo-float");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 22, 15, 13);
    column->setSpacing(7);
    column->setAlignment(Qt::AlignCenter);

    idle_ = mini(QStringLiteral("新的番茄钟"), phaseColor("idle"), "plus", false, true, {},
                 [this] { setShowForm(true); });
    idle_->setObjectName("pomo-new");
    column->addWidget(idle_, 0, Qt::AlignCenter);
    formView_ = buildForm();
    column->addWidget(formView_);
    running_ = buildRunning();
    column->addWidget(running_);
    done_ = buildDone();
    column->addWidget(done_);

    // Over the content, in the top-left corner; it hides the window and leaves the timer alone.
    auto* close = new zent::ZentCloseButton(QStringLiteral("收起浮窗"), [this] { model_.ctx().hideWindow("float"); }, this);
    close->setObjectName("pomo-close");
    close->move(0, 0);
    close->raise();

    // The ticker has to exist before the refresh() at the end, which calls setCounting() on it.
    ticker_ = new CountdownTicker(this, [this] { refreshCountdown(); });
    connect(&model_, &PomoModel::snapChanged, this, [this] { refresh(); });
    connect(&model_, &PomoModel::flashingChanged, this, [this] { flashChanged(); });
    // A card created while the model is already flashing starts at the full edge, as
    // flashingChanged reports only later changes.
    flashEdge_ = model_.flashing() ? 2.5 : 0;
    setMinimumWidth(width);
    refresh();
}

QWidget* PomoFloat::buildForm() {
    auto* box = new FormBox([this] { start(); });
    box->setObjectName("pomo-form");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    labelField_ = pomoInput(QStringLiteral("任务名称(可选)"), Binding<std::string>::to(form_.label), true, 12.5);
    labelField_->setObjectName("pomo-label-field");
    column->addWidget(labelField_);

    static const std::vector<PomoSeg::Option> modes{{"single", QStringLiteral("单轮")}, {"multi", QStringLiteral("多轮")}};
    modeSeg_ = new PomoSeg(modes, {[this] { return form_.mode; },
                                   [this](std::string mode) {
                                       form_.mode = std::move(mode);
                                       refresh();
                                   }},
                           22, 11.5, true, true);
    modeSeg_->setObjectName("pomo-mode");
    column->addWidget(modeSeg_);

    work_ = stepRow(QStringLiteral("专注"), form_.work, 5, 1, PomoForm::maxMinutes, QStringLiteral("分"));
    work_.row->setObjectName("pomo-work");
    rest_ = stepRow(QStringLiteral("休息"), form_.rest, 1, 0, PomoForm::maxMinutes, QStringLiteral("分"));
    rest_.row->setObjectName("pomo-rest");
    rounds_ = stepRow(QStringLiteral("轮数"), form_.rounds, 1, 1, PomoForm::maxRounds, QStringLiteral("轮"));
    rounds_.row->setObjectName("pomo-rounds");
    for (const StepRow* r : {&work_, &rest_, &rounds_}) column->addWidget(r->row);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 1, 0, 0);
    buttons->setSpacing(7);
    auto* startButton = new FloatFormBtn(QStringLiteral("开始"), true, [this] { start(); });
    startButton->setObjectName("pomo-start");
    auto* cancel = new FloatFormBtn(QStringLiteral("取消"), false, [this] { setShowForm(false); });
    cancel->setObjectName("pomo-cancel");
    buttons->addWidget(startButton, 1);
    buttons->addWidget(cancel, 1);
    column->addLayout(buttons);
    return box;
}

// The number is held by reference in the binding and in both key handlers, so it must live as long
// as the row is used; the callers pass fields of form_. Stepping saturates at the bounds: with
// step 5 and lo 1, minus at 3 gives clamp(-2), which is 1, and plus then gives 6.
PomoFloat::StepRow PomoFloat::stepRow(const QString& title, std::int64_t& number, std::int64_t step, std::int64_t lo,
                                      std::int64_t hi, const QString& unit) {
    StepRow made;
    made.row = new QWidget;
    auto* line = new QHBoxLayout(made.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(9);
    auto* name = zent::ZentText::plainLabel(title, zent::ZentText::font(12), ZentTheme::text2());
    name->setFixedWidth(32);
    line->addWidget(name);

    auto* box = new StepBox;
    box->setFixedHeight(30);
    auto* inner = new QHBoxLayout(box);
    inner->setContentsMargins(4, 0, 4, 0);
    inner->setSpacing(0);
    // Shared by the edit and both keys, so typed and stepped values obey the same range.
    auto clamp = [lo, hi](std::int64_t value) { return PomoForm::clamp(value, lo, hi); };
    made.edit = new NumberEdit(Binding<std::int64_t>::to(number), clamp);
    NumberEdit* edit = made.edit;
    auto* minus = new StepKey(StepKey::minus, 24, 26, 16, true, [&number, step, clamp, edit] {
        number = clamp(number - step);
        // The key changes the number behind the edit's back, so the edit must be told to show it.
        edit->refresh();
    });
    minus->setObjectName("minus");
    auto* plus = new StepKey(StepKey::plus, 24, 26, 16, true, [&number, step, clamp, edit] {
        number = clamp(number + step);
        edit->refresh();
    });
    plus->setObjectName("plus");
    edit->setFont(PomoStyle::digits(12.5, QFont::Bold));
    edit->setAlignment(Qt::AlignCenter);
    edit->setFrame(false);
    edit->setFixedWidth(30);
    edit->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;padding:0;}"));
    zent::ZentText::setColor(edit, PomoStyle::primaryText());
    auto* unitLabel = zent::ZentText::plainLabel(unit, zent::ZentText::font(10.5), ZentTheme::text3());

    inner->addWidget(minus);
    inner->addStretch(1);
    inner->addWidget(edit, 0, Qt::AlignVCenter);
    inner->addSpacing(1);
    inner->addWidget(unitLabel, 0, Qt::AlignVCenter);
    inner->addStretch(1);
    inner->addWidget(plus);
    line->addWidget(box, 1);
    return made;
}

QWidget* PomoFloat::buildRunning() {
    auto* box = new QWidget;
    box->setObjectName("pomo-running");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    // The invalid colour is only a placeholder; refresh() sets the phase colour here, on the
    // countdown and on the congratulation.
    phaseLabel_ = zent::ZentText::plainLabel({}, zent::ZentText::font(11, QFont::Bold), QColor());
    phaseLabel_->setObjectName("pomo-phase");
    roundText_ = zent::ZentText::plainLabel({}, PomoStyle::digits(11), ZentTheme::text3());
    roundText_->setObjectName("pomo-round");
    column->addWidget(row({phaseLabel_, roundText_}, 8));
    countdown_ = zent::ZentText::plainLabel({}, PomoStyle::digits(46, QFont::Black, 1), QColor());
    countdown_->setObjectName("pomo-countdown");
    countdown_->setAlignment(Qt::AlignCenter);
    // Digits carry no ink in the line's full ascent and descent; a tighter box keeps the
    // running look inside its 143-point card with any system font.
    countdown_->setFixedHeight(countdownHeight);
    column->addWidget(countdown_);
    const zent::ZentDynamicColor& tint = phaseColor("work");
    pause_ = mini(QStringLiteral("暂停"), tint, "pause", false, false, {}, [this] {
        // Paused is read at the click, not when the button is built, so one button serves both
        // actions. Without a snapshot it counts as not paused and sends the pause action.
        bool paused = model_.snap() && model_.snap()->paused;
        model_.act(paused ? "pomo.resume" : "pomo.pause");
    });
    pause_->setObjectName("pomo-pause");
    skip_ = mini({}, tint, "chevron", false, false, QStringLiteral("跳过"), [this] { model_.act("pomo.skip"); });
    skip_->setObjectName("pomo-skip");
    stop_ = mini({}, tint, "x", false, false, QStringLiteral("结束"), [this] { model_.act("pomo.stop"); });
    stop_->setObjectName("pomo-stop");
    column->addWidget(row({pause_, skip_, stop_}, 6));
    return box;
}

QWidget* PomoFloat::buildDone() {
    auto* box = new QWidget;
    box->setObjectName("pomo-done");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto* party = zent::ZentText::plainLabel(QStringLiteral("🎉"), zent::ZentText::font(34), PomoStyle::primaryText());
    party->setAlignment(Qt::AlignCenter);
    column->addWidget(party);
    congrats_ = zent::ZentText::plainLabel(QStringLiteral("恭喜完成!"), zent::ZentText::font(16, QFont::Black), QColor());
    congrats_->setAlignment(Qt::AlignCenter);
    column->addWidget(congrats_);
    const zent::ZentDynamicColor& tint = phaseColor("done");
    again_ = mini(QStringLiteral("再来一轮"), tint, std::nullopt, true, false, {}, [this] { model_.restart(); });
    again_->setObjectName("pomo-restart");
    // Opens the form while the snapshot may still say "done". Since look() puts the form first, it
    // covers the finished panel, and cancelling brings that panel back.
    newTask_ = mini(QStringLiteral("新任务"), tint, std::nullopt, false, false, {}, [this] { setShowForm(true); });
    newTask_->setObjectName("pomo-new-task");
    end_ = mini(QStringLiteral("结束"), tint, std::nullopt, false, false, {}, [this] { model_.act("pomo.stop"); });
    end_->setObjectName("pomo-end");
    column->addWidget(row({again_, newTask_, end_}, 6));
    return box;
}

bool PomoFloat::ticking() const {
    return ticker_->ticking();
}

// The order matters: an open form wins over any phase, so snapshots arriving meanwhile do not
// close it. An active snapshot in any phase but "done" counts as running, rest included; a missing
// or inactive one is idle.
PomoFloat::Look PomoFloat::look() const {
    if (showForm_) return Look::form;
    const auto& snap = model_.snap();
    if (snap && snap->active) return snap->phase == "done" ? Look::done : Look::running;
    return Look::idle;
}

// These fixed heights also feed sizeHint() and minimumSizeHint(), so a change to a view's rows,
// margins or fonts needs its number here checked as well.
int PomoFloat::desiredHeight() const {
    switch (look()) {
    case Look::form: return form_.mode == "multi" ? 261 : 185;
    case Look::idle: return 117;
    case Look::done: return 155;
    case Look::running: return 143;
    }
    return 117;
}

void PomoFloat::refresh() {
    // Only the first snapshot seeds the form, and the fields are then updated even if the form is
    // hidden. The false leaves the reminder alone, as this form has no field for it.
    if (form_.seed(model_.snap(), false)) refreshForm();
    Look now = look();
    idle_->setVisible(now == Look::idle);
    formView_->setVisible(now == Look::form);
    running_->setVisible(now == Look::running);
    done_->setVisible(now == Look::done);
    if (now == Look::form) refreshForm();

    const auto& snap = model_.snap();
    // The tint follows the phase, not the look, so an open form over a running timer still leaves
    // the buttons in the phase's colour.
    std::string phase = snap && snap->active ? snap->phase : std::string("idle");
    const zent::ZentDynamicColor& tint = phaseColor(phase);
    for (FloatMini* button : {pause_, skip_, stop_, again_, newTask_, end_}) button->setColor(tint);
    zent::ZentText::setColor(phaseLabel_, tint);
    zent::ZentText::setColor(countdown_, tint);
    zent::ZentText::setColor(congrats_, tint);
    if (now == Look::running) {
        phaseLabel_->setText(phase == "rest" ? QStringLiteral("休息一下") : QStringLiteral("专注中"));
        // No null test is needed here, since look() returns running only when there is an active
        // snapshot.
        bool multi = snap->mode == "multi";
        roundText_->setVisible(multi);
        // The round is capped at the total, so round 5 of 4 would read 4/4.
        if (multi) roundText_->setText(QStringLiteral("%1/%2").arg(std::min(snap->round, snap->rounds)).arg(snap->rounds));
        if (snap->paused)
            pause_->setContent(QStringLiteral("继续"), "play");
        else
            pause_->setContent(QStringLiteral("暂停"), "pause");
        // Fills in the time at once instead of leaving the old text until the ticker's next call.
        refreshCountdown();
        ticker_->setCounting(true);
    } else {
        ticker_->setCounting(false);
    }
    update();  // the phase colour of the flash edge
    // Comes last because the layouts are settled for the new height, which needs the views'
    // visibility and texts already set.
    sendSize();
}

// Pushes form_ into the widgets. The rest and rounds edits are refreshed even while hidden in
// "single" mode, so they show current numbers as soon as the mode changes.
void PomoFloat::refreshForm() {
    labelField_->refresh();
    modeSeg_->refresh();
    bool multi = form_.mode == "multi";
    rest_.row->setVisible(multi);
    rounds_.row->setVisible(multi);
    for (const StepRow* r : {&work_, &rest_, &rounds_}) r->edit->refresh();
}

void PomoFloat::refreshCountdown() {
    const auto& snap = model_.snap();
    // Keeps the last text when there is no snapshot to compute from.
    if (!snap) return;
    countdown_->setText(QString::fromStdString(mmss(snap->remaining(model_.clock().nowMs()))));
}

void PomoFloat::setShowForm(bool show) {
    showForm_ = show;
    refresh();
    // Focus comes after refresh(), which has made the form visible by then.
    if (show) labelField_->setFocus();
}

void PomoFloat::start() {
    // The record is taken before started() touches the form, so it carries what was entered.
    // Closing the form afterwards lets the snapshot decide the look again.
    model_.start(form_.startRecord(false));
    form_.started();
    setShowForm(false);
}

void PomoFloat::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sends the size from here. The flag stays set when the window is hidden,
    // so later changes of look still go out through refresh().
    if (shown_) return;
    shown_ = true;
    sendSize();
}

void PomoFloat::sendSize() {
    // Not before the first show: the shell is still building the window that holds this view.
    if (!shown_) return;
    int height = desiredHeight();
    settleLayouts();
    // Refreshes come with each snapshot change, but the shell is asked only when the height
    // differs from the last one sent. The empty optional lets the first request through.
    if (sentHeight_ == height) return;
    sentHeight_ = height;
    model_.ctx().setWindowSize("float", QSizeF(width, height));
}

void PomoFloat::settleLayouts() {
    // The window's minimum size comes from the layouts above this view, which redo themselves
    // only on a later event; the shell resizes at once, and a minimum left from the previous,
    // taller look would hold the window at that height.
    layout()->invalidate();
    // Works from the inside out: this layout first, then updateGeometry() to mark the parent's
    // layout as stale, then each ancestor, so that every level computes its minimum from children
    // already up to date.
    layout()->activate();
    updateGeometry();
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (above->layout()) above->layout()->activate();
    }
}

void PomoFloat::flashChanged() {
    double target = model_.flashing() ? 2.5 : 0;
    // The old animation must stop, or two would write flashEdge_ in turn. The new one starts from
    // the current width, so a flash ended at 1.2 shrinks from 1.2 without a jump.
    if (flashAnimation_) flashAnimation_->stop();
    zent::ZentAnimation easeOut{zent::ZentMotion::quick().curve, 250};
    flashAnimation_ = zent::ZentMotion::animate(this, flashEdge_, target, easeOut, [this](double value) {
        flashEdge_ = value;
        update();
    });
}

void PomoFloat::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF card = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(pomoSolidBG().current());
    painter.drawRoundedRect(card, 15, 15);
    painter.setPen(QPen(ZentTheme::separator().current(), 0.5));
    painter.setBrush(Qt::NoBrush);
    // The line is 0.5 wide, so an inset of 0.25 and a radius of 14.75 put its outer edge exactly
    // on the card's.
    painter.drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 14.75, 14.75);
    // The zero test is needed because Qt draws a pen of width 0 as a one-pixel line, not as
    // nothing.
    if (flashEdge_ > 0) {
        const auto& snap = model_.snap();
        std::string phase = snap && snap->active ? snap->phase : std::string("idle");
        // Insetting by half the width makes the edge grow inwards only: at 2.5 the path is inset
        // by 1.25 with radius 13.75, and the outer corner stays at 15.
        double half = flashEdge_ / 2;
        painter.setPen(QPen(phaseColor(phase).current(), flashEdge_));
        painter.drawRoundedRect(card.adjusted(half, half, -half, -half), 15 - half, 15 - half);
    }
}

}  // namespace pomodoro
