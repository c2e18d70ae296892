/*
 * Builds the form for a new to-do and hands the result to the model. Typing flows from the line
 * edits into title_ and note_, and every change decides anew whether Save is enabled. The reminder
 * section is torn down and rebuilt as its switch is toggled, while the chosen time and sound stay
 * in the form's own fields. Save and Return both go through save(), which checks the title again;
 * a successful save, Cancel and Escape all end in onDone_.
 */
#include "TodoForm.h"

#include "AccentCheckBox.h"
#include "CalModel.h"
#include "CalStyle.h"
#include "DialogButton.h"
#include "SoundChip.h"
#include "TimeWheel.h"

#include "ZentBase/SoundPlayer.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace calendar {
namespace {

using zent::ZentTheme;

// The chip box behind a text field, with an accent border while the field has the keyboard.
class FieldBox : public QWidget {
public:
    explicit FieldBox(QLineEdit* edit) : edit_(edit) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->addWidget(edit);
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Focus moves on the line edit, not on this box, so the border has to be repainted from
        // here. The event itself still reaches the edit.
        if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = edit_->hasFocus();
        const double line = focused ? 1 : 0.5;
        painter.setBrush(ZentTheme::chip().current());
        painter.setPen(QPen(focused ? ZentTheme::accent().current() : ZentTheme::cardBorder().current(), line));
        // A pen is centred on its path, so the rectangle shrinks by half the line width, 0.5
        // focused and 0.25 otherwise, to keep the border from being clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 8, 8);
    }

private:
    QLineEdit* edit_;
};

// Separator_Space also takes in the no-break space and the full-width space U+3000. Line breaks
// are not in that category and stay.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

constexpr int formWidth = 252;

const zent::SoundPlayer& machineSounds() {
    static const zent::SoundPlayer player{zent::SoundPlayer::Options{}};
    return player;
}

}  // namespace

const std::vector<std::pair<std::string, QString>>& TodoForm::sounds() {
    static const std::vector<std::pair<std::string, QString>> list{
        {"", QStringLiteral("无声")}, {"Ping", QStringLiteral("Ping")}, {"Hero", QStringLiteral("Hero")},
        {"Blow", QStringLiteral("Blow")}};
    return list;
}

QString TodoForm::trimmedTitle(const QString& title) {
    qsizetype from = 0, to = title.size();
    while (from < to && isBlank(title[from])) ++from;
    while (to > from && isBlank(title[to - 1])) --to;
    // Two blanks, "a b" and one blank give from = 2 and to = 5, so three characters remain. With
    // nothing but blanks the two meet and the result is empty.
    return title.mid(from, to - from);
}

// The model and any player passed in are kept by reference and must outlive the form. onDone must
// hold a function, since it is called without a check.
TodoForm::TodoForm(CalModel& model, std::vector<int> days, std::function<void()> onDone, QWidget* parent,
                   const zent::SoundPlayer* sounds)
    : QWidget(parent), model_(model), sounds_(sounds ? *sounds : machineSounds()), days_(std::move(days)),
      onDone_(std::move(onDone)) {
    setObjectName("cal-todo-form");
    setFixedWidth(formWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(0);

    auto* heading = zent::ZentText::plainLabel(this->heading(), zent::ZentText::font(12, QFont::Bold), ZentTheme::text2());
    heading->setObjectName("todo-heading");
    column->addWidget(heading);
    column->addSpacing(10);
    column->addWidget(field(QStringLiteral("标题"), title_, &titleField_));
    column->addSpacing(8);
    column->addWidget(field(QStringLiteral("备注(可选)"), note_, &noteField_));
    column->addSpacing(8);

    remindSwitch_ = new AccentCheckBox(QStringLiteral("提醒"));
    remindSwitch_->setFont(zent::ZentText::font(12.5));
    remindSwitch_->setFocusPolicy(Qt::NoFocus);
    zent::ZentText::setColor(remindSwitch_, CalStyle::primaryText());
    connect(remindSwitch_, &QCheckBox::toggled, this, [this](bool on) { setRemind(on); });
    column->addWidget(remindSwitch_);
    column->addSpacing(8);

    reminder_ = new QWidget;
    reminder_->setObjectName("todo-reminder");
    auto* reminder = new QVBoxLayout(reminder_);
    reminder->setContentsMargins(0, 0, 0, 0);
    reminder->setSpacing(0);
    reminder_->setVisible(false);
    column->addWidget(reminder_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancelButton_ = new DialogButton(QStringLiteral("取消"), false, [this] { onDone_(); });
    cancelButton_->setObjectName("todo-cancel");
    saveButton_ = new DialogButton(QStringLiteral("保存"), true, [this] { save(); });
    saveButton_->setObjectName("todo-save");
    saveButton_->setEnabled(false);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    column->addLayout(buttons);
}

QString TodoForm::heading() const {
    if (days_.size() == 1) return QStringLiteral("新待办 · ") + QString::fromStdString(model_.dateKey(days_.front()));
    return QStringLiteral("新待办 · %1 天").arg(days_.size());
}

// The connection keeps a reference to `text` after this returns, so it must be a member of the
// form, never a local. The handler uses saveButton_, which the constructor creates after both
// fields; nothing may set their text before that.
QWidget* TodoForm::field(const QString& placeholder, QString& text, QLineEdit** edit) {
    auto* line = new QLineEdit;
    line->setPlaceholderText(placeholder);
    line->setFrame(false);
    line->setFont(zent::ZentText::font(13));
    line->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;padding:0;}"));
    connect(line, &QLineEdit::textChanged, this, [this, &text](const QString& now) {
        text = now;
        saveButton_->setEnabled(canSave());
        saveButton_->update();
    });
    *edit = line;
    return new FieldBox(line);
}

void TodoForm::setRemind(bool on) {
    if (remind_ == on) return;
    remind_ = on;
    // Built anew each time it is switched on, so the wheel scrolls to the kept hour and minute.
    QLayout* layout = reminder_->layout();
    // Deleting a layout item does not delete its widget, so widgets are released separately.
    // Spacings have no widget and go with their item.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The old widgets are on their way out, so the accessors must not hand out pointers to them.
    wheel_ = nullptr;
    chips_.clear();
    if (on) {
        auto* column = static_cast<QVBoxLayout*>(layout);
        wheel_ = new TimeWheel(Binding<int>::to(hour_), Binding<int>::to(minute_));
        column->addWidget(wheel_);
        column->addWidget(zent::ZentText::plainLabel(QStringLiteral("提醒声音"), zent::ZentText::font(12.5), CalStyle::primaryText()));
        column->addSpacing(6);
        auto* chipRow = new QWidget;
        auto* chips = new QHBoxLayout(chipRow);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(5);
        chips->addStretch(1);
        for (const auto& [key, label] : sounds()) {
            auto* chip = new SoundChip(label, sound_ == key, [this, key = key] { chooseSound(key); });
            chip->setObjectName(QStringLiteral("sound-") + (key.empty() ? QStringLiteral("none") : QString::fromStdString(key)));
            // Chips are stored in the order of sounds(); chooseSound relies on equal positions in
            // both lists.
            chips_.push_back(chip);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addWidget(chipRow);
        // The backend plays on this same machine; without a theme or a player it stays silent.
        if (auto why = sounds_.cannotPlay("Ping")) {
            // Only "Ping" is asked about, standing for the whole set. The chips remain usable
            // either way; the note just adds the reason.
            column->addSpacing(6);
            auto* note = zent::ZentText::plainLabel(QStringLiteral("本机无法播放提醒声音:") + QString::fromStdString(*why),
                                         zent::ZentText::font(11), ZentTheme::text3());
            note->setObjectName("todo-sound-unavailable");
            note->setWordWrap(true);
            column->addWidget(note);
        }
        column->addSpacing(12);
    }
    reminder_->setVisible(on);
    // The section changes the form's height, so a visible enclosing window is fitted again. A form
    // that is its own window is left alone.
    if (QWidget* top = window(); top != this && top->isVisible()) top->adjustSize();
}

void TodoForm::chooseSound(const std::string& key) {
    sound_ = key;
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setOn(sounds()[i].first == key);
    // The preview is requested on every tap, even on the chip that is already chosen.
    model_.previewSound(key);
}

void TodoForm::save() {
    // Return reaches this method even while the Save button is disabled, so the blank check is
    // repeated here. Only the title is trimmed; the note goes out as typed.
    const QString title = trimmedTitle(title_);
    if (title.isEmpty()) return;
    // Minutes since midnight: 9:00 gives 9 * 60 + 0 = 540, and the wheels allow 0 to 1439.
    // Midnight is a real choice at 0, so no reminder is -1.
    const int remindMin = remind_ ? hour_ * 60 + minute_ : -1;
    model_.addTodo(days_, title.toStdString(), note_.toStdString(), remindMin, remind_ ? sound_ : std::string());
    onDone_();
}

// Keys that the focused line edit leaves unhandled climb up to here. Return and Escape stop at
// this form, even when a blank title keeps save() from doing anything.
void TodoForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save();  // the default action; a blank title leaves the form open
        return;
    case Qt::Key_Escape:
        onDone_();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TodoForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is set on the next turn of the event loop, after the current show handling is done.
    // Having titleField_ as context drops the call if the field is destroyed first.
    QTimer::singleShot(0, titleField_, [field = titleField_] { field->setFocus(Qt::OtherFocusReason); });
}

}  // namespace calendar
