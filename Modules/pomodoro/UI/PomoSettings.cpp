/*
 * Builds the settings page once and afterwards only updates its texts and repaints its controls
 * from the model's snapshot. A control never changes the configuration itself: it goes through
 * patch(), which sends a one-field change, and the page follows when the answer changes the
 * snapshot and snapChanged runs refresh(). The history takes a separate path: it is requested each
 * time the group comes on screen, kept in history_, and drawn by rebuildHistory(), which must run
 * after a change to the entries or to the open state. Export writes those held entries, not a
 * fresh answer.
 */
#include "PomoSettings.h"

#include "ElidedLabel.h"
#include "HistoryText.h"
#include "HoverButton.h"
#include "PomoModel.h"
#include "PomoSeg.h"
#include "PomoStyle.h"
#include "StepKey.h"
#include "FocusTotals.h"
#include "HistoryCsv.h"

#include "ZentBase/SoundPlayer.h"

#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pomodoro {
namespace {

using zent::ZentTheme;

// Tells the page when it comes on screen and when it goes.
class AppearingGroup : public zent::ZentSettingsGroup {
public:
    AppearingGroup(std::function<void()> appeared, std::function<void()> vanished)
        : appeared_(std::move(appeared)), vanished_(std::move(vanished)) {}
    // The page's destructor runs before Qt hides the children, which would call back into it.
    void silence() {
        // Empty lambdas rather than null functions, because showEvent and hideEvent call these
        // without a check and calling an empty std::function throws.
        appeared_ = [] {};
        vanished_ = [] {};
    }

protected:
    void showEvent(QShowEvent* event) override {
        zent::ZentSettingsGroup::showEvent(event);
        appeared_();
    }
    void hideEvent(QHideEvent* event) override {
        zent::ZentSettingsGroup::hideEvent(event);
        vanished_();
    }

private:
    std::function<void()> appeared_, vanished_;
};

// A line one pixel high. The colour is looked up on each paint, so a repaint after a theme change
// is enough.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ZentTheme::separator().current()); }
};

// A chip behind − value +.
class StepperBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZentTheme::chip().current());
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
    }
};

// The switch-style toggle, without a label of its own.
class SwitchToggle : public HoverButton {
public:
    // The switch holds no state of its own. Every paint asks the on function, and a click only
    // runs flip, so the knob moves once the source has changed and the button is repainted.
    SwitchToggle(std::function<bool()> on, std::function<void()> flip) : HoverButton(std::move(flip)), on_(std::move(on)) {
        setFixedSize(32, 18);
    }
    bool isOn() const { return on_(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = isOn() ? ZentTheme::accent().current() : ZentTheme::primary().current();
        // Off, the track is the primary colour at 12 % opacity; on, it is the opaque accent.
        if (!isOn()) track.setAlphaF(0.12f);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        painter.setBrush(Qt::white);
        // The knob is 14 px wide and keeps 2 px from either end: at a width of 32 it spans 2 to 16
        // when off and 16 to 30 when on.
        double x = isOn() ? width() - 16 : 2;
        painter.drawEllipse(QRectF(x, 2, 14, 14));
    }

private:
    std::function<bool()> on_;
};

// A plain text button of the history row.
class TextButton : public HoverButton {
public:
    TextButton(const QString& text, zent::ZentDynamicColor color, std::function<void()> action) : HoverButton(std::move(action)), color_(std::move(color)) {
        setFont(zent::ZentText::font(12, QFont::DemiBold));
        setText(text);
    }
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height()); }
    void setLabel(const QString& text) {
        setText(text);
        // The size hint depends on the text, so the layout has to be told to ask for it again;
        // otherwise a longer label would be drawn into the old width.
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_.current());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    zent::ZentDynamicColor color_;
};

// A patch that carries exactly one field.
template <class T, class V>
PomoConfigPatch only(std::optional<T> PomoConfigPatch::*field, V value) {
    PomoConfigPatch patch;
    // Converting to T here lets a caller pass any value T can be built from. Assigning it engages
    // the optional; the other fields stay as a new patch has them.
    patch.*field = T(std::move(value));
    return patch;
}

// The player for pages that were given none. It is made on first use and lives until the program
// ends, so the returned reference stays valid.
const zent::SoundPlayer& machineSounds() {
    static const zent::SoundPlayer player{zent::SoundPlayer::Options{}};
    return player;
}

// The alert sounds offered for the ends of a phase, "" for none.
const std::vector<PomoSeg::Option>& soundOptions() {
    // The order matters beyond the display: buildGroup() takes the entry at index 1 to test
    // whether this machine can play, so a real sound has to stay there.
    static const std::vector<PomoSeg::Option> options{{"", QStringLiteral("无声")},
                                                      {"Glass", QStringLiteral("Glass")},
                                                      {"Ping", QStringLiteral("Ping")},
                                                      {"Hero", QStringLiteral("Hero")}};
    return options;
}

// Builds one line of the open history list. The label has the only stretch, which pushes rounds,
// outcome and date to the right edge. The caller's layout takes ownership of the row.
QWidget* historyRow(const PomoHistoryItem& item) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(8);
    auto* label = new ElidedLabel;
    label->setObjectName("history-label");
    label->setFont(zent::ZentText::font(11.5, QFont::DemiBold));
    zent::ZentText::setColor(label, PomoStyle::primaryText());
    label->setText(QString::fromStdString(item.label));
    line->addWidget(label, 1);
    auto* rounds = zent::ZentText::plainLabel(HistoryText::rounds(item), PomoStyle::digits(11.5), ZentTheme::text3());
    rounds->setObjectName("history-rounds");
    line->addWidget(rounds);
    auto* outcome = zent::ZentText::plainLabel(HistoryText::outcome(item), zent::ZentText::font(11.5, QFont::DemiBold),
                               HistoryText::completed(item) ? ZentTheme::good() : ZentTheme::text3());
    outcome->setObjectName("history-outcome");
    line->addWidget(outcome);
    auto* date = zent::ZentText::plainLabel(HistoryText::date(item.finishedAt), PomoStyle::digits(11.5), ZentTheme::text3());
    date->setObjectName("history-date");
    // With a common minimum width and right alignment the dates form a column, and the outcomes
    // before them line up as long as no date needs more than 66 px.
    date->setMinimumWidth(66);
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(date);
    return row;
}

}  // namespace

// Without a player the shared machine player is used; without a file chooser the export opens Qt's
// own dialog. The group is built before the first refresh(), which writes into labels that
// buildGroup() creates.
PomoSettings::PomoSettings(PomoModel& model, QWidget* parent, const zent::SoundPlayer* sounds, ChooseFile chooseFile)
    : QWidget(parent), model_(model), sounds_(sounds ? *sounds : machineSounds()), chooseFile_(std::move(chooseFile)) {
    setObjectName("pomo-settings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new zent::ZentPlaceholder(QStringLiteral("加载中\u2026"), "hourglass");
    placeholder_->setObjectName("pomo-loading");
    column->addWidget(placeholder_);
    group_ = buildGroup();
    column->addWidget(group_);
    column->addStretch(1);
    connect(&model_, &PomoModel::snapChanged, this, [this] { refresh(); });
    // The model may already hold a snapshot, and it does not announce an equal one again, so
    // waiting for the signal could leave the placeholder up.
    refresh();
}

PomoSettings::~PomoSettings() {
    // The cast holds because group_ comes from buildGroup(), which creates an AppearingGroup. This
    // has to happen in the destructor's body, while the page's members still exist.
    static_cast<AppearingGroup*>(group_)->silence();
}

// Creates every row with its control and stores the pointers that refresh() and rebuildHistory()
// use later. The widgets have no configuration to show yet; their texts arrive with the first
// refresh() that finds a snapshot.
QWidget* PomoSettings::buildGroup() {
    auto* group = new AppearingGroup([this] { groupAppeared(); }, [this] { groupVanished(); });
    group->setObjectName("pomo-group");
    auto addRow = [group](const QString& title, const QString& subtitle, QWidget* control) {
        auto* row = new zent::ZentSettingRow(title, subtitle, control);
        // A divider goes before each row except the first, so the group neither starts nor ends
        // with one from here. Widgets passed straight to group->addRow() get none.
        if (!group->contentLayout()->isEmpty()) group->addRow(new Divider);
        group->addRow(row);
        return row;
    };

    // Steps of 5, held within 1 to 600. From 5 a step down gives max(1, 0) = 1, and the next step
    // up gives 6, so values need not stay multiples of five.
    auto* work = stepper(&workText_, [](const PomoConfig& c) { return only(&PomoConfigPatch::workMin, std::max<std::int64_t>(1, c.workMin - 5)); },
                         [](const PomoConfig& c) { return only(&PomoConfigPatch::workMin, std::min<std::int64_t>(600, c.workMin + 5)); });
    work->setObjectName("pomo-work");
    addRow(QStringLiteral("默认专注时长"), QStringLiteral("新建番茄钟时的默认工作分钟数"), work);

    // Single minutes, and unlike the focus length this may reach 0, which means no rest.
    auto* rest = stepper(&restText_, [](const PomoConfig& c) { return only(&PomoConfigPatch::restMin, std::max<std::int64_t>(0, c.restMin - 1)); },
                         [](const PomoConfig& c) { return only(&PomoConfigPatch::restMin, std::min<std::int64_t>(600, c.restMin + 1)); });
    rest->setObjectName("pomo-rest");
    addRow(QStringLiteral("默认休息时长"), QStringLiteral("多轮之间的休息分钟数(0 = 不休息)"), rest);

    // Held within 1 to 99. These limits equal PomoForm's maxMinutes and maxRounds but are written
    // out here, so a change to one has to be made in the other as well.
    auto* rounds = stepper(&roundsText_, [](const PomoConfig& c) { return only(&PomoConfigPatch::rounds, std::max<std::int64_t>(1, c.rounds - 1)); },
                           [](const PomoConfig& c) { return only(&PomoConfigPatch::rounds, std::min<std::int64_t>(99, c.rounds + 1)); });
    rounds->setObjectName("pomo-rounds");
    addRow(QStringLiteral("默认轮数"), QStringLiteral("多轮模式默认循环几轮"), rounds);

    static const std::vector<PomoSeg::Option> reminders{{"notify", QStringLiteral("系统通知")},
                                                        {"visual", QStringLiteral("浮窗变化")},
                                                        {"both", QStringLiteral("两者")}};
    // Shows what the backend holds; a pick only sends the change, and the snapshot answers.
    reminder_ = new PomoSeg(reminders,
                            {[this] { return model_.snap() ? model_.snap()->config.reminder : std::string(); },
                             [this](std::string value) { patch([&](const PomoConfig&) { return only(&PomoConfigPatch::reminder, value); }); }},
                            24, 11.5, false, false);
    reminder_->setObjectName("pomo-reminder");
    addRow(QStringLiteral("默认提醒方式"), QStringLiteral("每轮结束的提醒:系统通知 / 浮窗卡片变化 / 两者"), reminder_);

    // Reads as off while there is no snapshot. A click sends the opposite of what the model holds,
    // not of what was last painted.
    autoFloat_ = new SwitchToggle([this] { return model_.snap() && model_.snap()->config.autoFloat; },
                                  [this] { patch([](const PomoConfig& c) { return only(&PomoConfigPatch::autoFloat, !c.autoFloat); }); });
    autoFloat_->setObjectName("pomo-autofloat");
    addRow(QStringLiteral("开始后自动打开浮窗"), QStringLiteral("新建或开始番茄钟时立即弹出计时浮窗"), autoFloat_);

    // Makes a switch for one boolean setting: field is where it is read, patchField where the
    // change is written. Both must name the same setting; the compiler checks only their types.
    // Being listed in switches_ is what gets the button repainted by refresh().
    auto toggle = [this](const char* name, bool PomoConfig::*field, std::optional<bool> PomoConfigPatch::*patchField) {
        auto* button = new SwitchToggle([this, field] { return model_.snap() && model_.snap()->config.*field; },
                                        [this, field, patchField] {
                                            patch([field, patchField](const PomoConfig& c) { return only(patchField, !(c.*field)); });
                                        });
        button->setObjectName(name);
        switches_.push_back(button);
        return button;
    };

    addRow(QStringLiteral("长休息"), QStringLiteral("每隔几轮换一次更长的休息"),
           toggle("pomo-longbreak", &PomoConfig::longBreak, &PomoConfigPatch::longBreak));
    auto* every = stepper(&longEveryText_,
                          [](const PomoConfig& c) { return only(&PomoConfigPatch::longBreakEvery, std::max<std::int64_t>(1, c.longBreakEvery - 1)); },
                          [](const PomoConfig& c) { return only(&PomoConfigPatch::longBreakEvery, std::min<std::int64_t>(99, c.longBreakEvery + 1)); });
    every->setObjectName("pomo-longbreak-every");
    addRow(QStringLiteral("长休息间隔"), QStringLiteral("每完成几轮专注后长休息一次"), every);
    // The long rest goes no lower than 1, in contrast to the short one; turning it off is the job
    // of the switch above.
    auto* longRest = stepper(&longRestText_,
                             [](const PomoConfig& c) { return only(&PomoConfigPatch::longRestMin, std::max<std::int64_t>(1, c.longRestMin - 5)); },
                             [](const PomoConfig& c) { return only(&PomoConfigPatch::longRestMin, std::min<std::int64_t>(600, c.longRestMin + 5)); });
    longRest->setObjectName("pomo-longrest");
    addRow(QStringLiteral("长休息时长"), QStringLiteral("长休息的分钟数"), longRest);

    // The same pairing of read and write members as in toggle, for a sound name. A stored name
    // that is not among the options leaves no segment selected.
    auto soundPicker = [this](const char* name, std::string PomoConfig::*field, std::optional<std::string> PomoConfigPatch::*patchField) {
        auto* seg = new PomoSeg(soundOptions(),
                                {[this, field] { return model_.snap() ? model_.snap()->config.*field : std::string(); },
                                 [this, patchField](std::string value) {
                                     // Capturing value by reference is fine here because patch()
                                     // calls the function before it returns and does not keep it.
                                     patch([&](const PomoConfig&) { return only(patchField, value); });
                                 }},
                                24, 11.5, false, false);
        seg->setObjectName(name);
        return seg;
    };
    focusEndSound_ = soundPicker("pomo-focus-sound", &PomoConfig::focusEndSound, &PomoConfigPatch::focusEndSound);
    addRow(QStringLiteral("专注结束声音"), QStringLiteral("每轮专注结束时播放"), focusEndSound_);
    restEndSound_ = soundPicker("pomo-rest-sound", &PomoConfig::restEndSound, &PomoConfigPatch::restEndSound);
    addRow(QStringLiteral("休息结束声音"), QStringLiteral("休息结束、回到专注时播放"), restEndSound_);
    addRow(QStringLiteral("专注时滴答声"), QStringLiteral("专注进行中每秒轻轻一响"),
           toggle("pomo-ticking", &PomoConfig::ticking, &PomoConfigPatch::ticking));
    // Steps of 10 within 0 to 100: from 95 a step up gives min(100, 105) = 100, and from there a
    // step down gives 90.
    auto* volume = stepper(&volumeText_,
                           [](const PomoConfig& c) { return only(&PomoConfigPatch::volume, std::max<std::int64_t>(0, c.volume - 10)); },
                           [](const PomoConfig& c) { return only(&PomoConfigPatch::volume, std::min<std::int64_t>(100, c.volume + 10)); });
    volume->setObjectName("pomo-volume");
    addRow(QStringLiteral("音量"), QStringLiteral("提示音与滴答声的音量"), volume);
    // The backend plays on this same machine; without a theme or a player it stays silent.
    if (auto why = sounds_.cannotPlay(soundOptions()[1].value)) {
        auto* note = zent::ZentText::plainLabel(QStringLiteral("本机无法播放提醒声音:") + QString::fromStdString(*why),
                                                zent::ZentText::font(11), ZentTheme::text3());
        note->setObjectName("pomo-sound-unavailable");
        note->setWordWrap(true);
        // Added without a divider, so the note reads as part of the volume row above it.
        group->addRow(note);
    }

    addRow(QStringLiteral("离开时等待"), QStringLiteral("整个休息期间没有操作时,下一轮专注等你回来再开始"),
           toggle("pomo-idlewait", &PomoConfig::idleWait, &PomoConfigPatch::idleWait));

    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* historyToggle = new TextButton(QStringLiteral("查看"), ZentTheme::accent(), [this] { setShowHistory(!showHistory_); });
    historyToggle->setObjectName("pomo-history-toggle");
    toggleButton_ = historyToggle;
    auto* exportCsv = new TextButton(QStringLiteral("导出 CSV"), ZentTheme::accent(), [this] { exportHistory(); });
    exportCsv->setObjectName("pomo-history-export");
    exportButton_ = exportCsv;
    auto* clear = new TextButton(QStringLiteral("清空"), ZentTheme::bad(), [this] { clearHistory(); });
    clear->setObjectName("pomo-history-clear");
    clearButton_ = clear;
    line->addWidget(historyToggle);
    line->addWidget(exportCsv);
    line->addWidget(clear);
    auto* historyRowWidget = addRow(QStringLiteral("历史番茄记录"), QStringLiteral("已保存 0 条"), buttons);
    // The row's subtitle doubles as the status line of the history: it shows the number of entries
    // and, after an export, its result.
    historySubtitle_ = historyRowWidget->subtitleLabel();
    historySubtitle_->setObjectName("pomo-history-count");

    historyList_ = new QWidget;
    historyList_->setObjectName("pomo-history-list");
    historyLayout_ = new QVBoxLayout(historyList_);
    historyLayout_->setContentsMargins(0, 0, 0, 0);
    historyLayout_->setSpacing(0);
    // The list brings its own dividers, so that hiding it leaves no stray line behind.
    group->addRow(historyList_);
    // Needs the buttons and the list's layout from above. With no entries yet, it hides export and
    // clear.
    rebuildHistory();
    return group;
}

// Builds the − value + control. The label is handed back through shown, so that refresh() can
// write the value; minus and plus turn the current configuration into a patch, which keeps the
// step and limits of each setting at its call in buildGroup().
QWidget* PomoSettings::stepper(QLabel** shown, std::function<PomoConfigPatch(const PomoConfig&)> minus,
                               std::function<PomoConfigPatch(const PomoConfig&)> plus) {
    auto* box = new StepperBox;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(1, 1, 1, 1);
    line->setSpacing(2);
    auto* down = new StepKey(StepKey::minus, 24, 22, 14, false, [this, minus] { patch(minus); });
    down->setObjectName("minus");
    *shown = zent::ZentText::plainLabel({}, PomoStyle::digits(12, QFont::Bold), PomoStyle::primaryText());
    (*shown)->setObjectName("value");
    (*shown)->setMinimumWidth(46);
    (*shown)->setAlignment(Qt::AlignCenter);
    auto* up = new StepKey(StepKey::plus, 24, 22, 14, false, [this, plus] { patch(plus); });
    up->setObjectName("plus");
    line->addWidget(down);
    line->addWidget(*shown);
    line->addWidget(up);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

void PomoSettings::patch(const std::function<PomoConfigPatch(const PomoConfig&)>& make) {
    // From the configuration the model holds now, not from what the page last drew.
    if (!model_.snap()) return;
    // Nothing is changed locally. The answer replaces the model's snapshot, whose signal runs
    // refresh(); a failed call leaves the old value on display.
    model_.setDefaults(make(model_.snap()->config));
}

// Brings the page in line with the model; calling it repeatedly does no harm. Either the
// placeholder or the group is visible, never both.
void PomoSettings::refresh() {
    const auto& snap = model_.snap();
    placeholder_->setVisible(!snap);
    // On a page already on screen this fires the group's showEvent at once, and with it
    // groupAppeared() and the history request.
    group_->setVisible(snap.has_value());
    if (!snap) return;
    const PomoConfig& config = snap->config;
    workText_->setText(QStringLiteral("%1 分").arg(config.workMin));
    restText_->setText(QStringLiteral("%1 分").arg(config.restMin));
    roundsText_->setText(QStringLiteral("%1 轮").arg(config.rounds));
    reminder_->refresh();
    autoFloat_->update();
    longEveryText_->setText(QStringLiteral("%1 轮").arg(config.longBreakEvery));
    longRestText_->setText(QStringLiteral("%1 分").arg(config.longRestMin));
    volumeText_->setText(QStringLiteral("%1%").arg(config.volume));
    focusEndSound_->refresh();
    restEndSound_->refresh();
    // These only need a repaint, because each switch reads its setting from the model while
    // painting.
    for (QWidget* button : switches_) button->update();
}

// Asks for the history anew on each appearance. The object in appearance_ stands for this one stay
// on screen and goes along with the call, where clearHistory() passes the page; the QPointer
// covers the page being gone when the answer comes.
void PomoSettings::groupAppeared() {
    appearance_ = std::make_unique<QObject>();
    QPointer<PomoSettings> self(this);
    model_.ctx().call<std::optional<PomoHistory>>(
        "pomo.history", zent::Reply<std::optional<PomoHistory>>([self](zent::Outcome<std::optional<PomoHistory>> answer) {
            if (!self) return;
            // Null, undecodable or failed: an empty history, and nothing said.
            self->setHistory(answer && answer.value() ? answer.value()->items : std::vector<PomoHistoryItem>{});
        }),
        appearance_.get());
}

// Ends the stay that groupAppeared() began. The entries in history_ are kept, so the next
// appearance shows them until its own answer arrives.
void PomoSettings::groupVanished() {
    appearance_.reset();
}

// Sends the request without asking for confirmation. The list is not emptied at the click but when
// the answer arrives.
void PomoSettings::clearHistory() {
    QPointer<PomoSettings> self(this);
    model_.ctx().call<std::optional<PomoHistory>>(
        "pomo.clearHistory", zent::Reply<std::optional<PomoHistory>>([self](zent::Outcome<std::optional<PomoHistory>>) {
            // Emptied whatever the answer: the next load shows what the backend then holds.
            if (self) self->setHistory({});
        }),
        this);
}

// Replaces the entries, then the count, then the rows; history_ has to come first because the
// other two read it. The count also overwrites a message left by an export.
void PomoSettings::setHistory(std::vector<PomoHistoryItem> items) {
    history_ = std::move(items);
    historySubtitle_->setText(QStringLiteral("已保存 %1 条").arg(history_.size()));
    rebuildHistory();
}

// The flag is set before the rebuild, which reads it. The cast holds because buildGroup() creates
// the toggle as a TextButton.
void PomoSettings::setShowHistory(bool show) {
    showHistory_ = show;
    static_cast<TextButton*>(toggleButton_)->setLabel(show ? QStringLiteral("收起") : QStringLiteral("查看"));
    rebuildHistory();
}

// Throws the rows away and builds them again from history_ and showHistory_. Export and clear
// depend on the entries alone, so they are offered while the list is closed too.
void PomoSettings::rebuildHistory() {
    clearButton_->setVisible(!history_.empty());
    exportButton_->setVisible(!history_.empty());
    // takeAt() hands the item over to the caller and returns null once the layout is empty.
    // Deleting an item does not delete its widget, hence the two deletes.
    while (QLayoutItem* item = historyLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    historyList_->setVisible(showHistory_);
    // A closed list stays without rows; opening it builds them from the entries already held.
    if (!showHistory_) return;
    if (history_.empty()) {
        auto* empty = zent::ZentText::plainLabel(QStringLiteral("还没有记录。完成或结束一次番茄钟后会出现在这里。"), zent::ZentText::font(11.5),
                                 ZentTheme::text3());
        empty->setObjectName("history-empty");
        empty->setWordWrap(true);
        historyLayout_->addWidget(empty);
        return;
    }
    // Three entries give eight widgets: a divider, the totals, then a divider and a row for each
    // entry, in the order history_ has them.
    historyLayout_->addWidget(new Divider);
    historyLayout_->addWidget(totalsView());
    for (const PomoHistoryItem& item : history_) {
        historyLayout_->addWidget(new Divider);
        historyLayout_->addWidget(historyRow(item));
    }
}

QWidget* PomoSettings::totalsView() const {
    // Worked out at each rebuild from the model's clock and the system's time zone, so an open
    // list moves on to a new day only when it is next rebuilt.
    const FocusTotals totals = FocusTotals::of(history_, model_.clock().nowMs(), QTimeZone::systemTimeZone());
    auto* box = new QWidget;
    box->setObjectName("history-totals");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(4);
    // The line starts without a parent; addLayout() puts it into the column, and its labels then
    // belong to the box.
    auto addLine = [column](const QString& title, const char* name, const std::vector<LabelMinutes>& minutes) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* heading = zent::ZentText::plainLabel(title, zent::ZentText::font(11.5, QFont::DemiBold), PomoStyle::primaryText());
        // Aligned to the top, so the heading stays beside the first line when a long list of
        // labels wraps.
        heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* text = zent::ZentText::plainLabel(FocusTotals::line(minutes), zent::ZentText::font(11.5), ZentTheme::text3());
        text->setObjectName(name);
        text->setWordWrap(true);
        line->addWidget(heading);
        line->addWidget(text, 1);
        column->addLayout(line);
    };
    addLine(QStringLiteral("今日专注"), "totals-today", totals.today);
    addLine(QStringLiteral("本周专注"), "totals-week", totals.week);
    return box;
}

// Writes the entries the page holds, whether or not the list is open, to a file the user picks.
// The suggested name and the contents use the same time zone.
void PomoSettings::exportHistory() {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The documents folder where the desktop has one, else home (never the shell's working folder).
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!folder.exists()) folder = QDir::home();
    const QString suggested = folder.filePath(HistoryCsv::suggestedName(model_.clock().nowMs(), zone));
    const QString path = chooseFile_ ? chooseFile_(suggested)
                                     : QFileDialog::getSaveFileName(this, QStringLiteral("导出 CSV"), suggested,
                                                                    QStringLiteral("CSV 文件 (*.csv)"));
    // An empty path means the choice was cancelled; nothing is written and the subtitle stays as
    // it is.
    if (path.isEmpty()) return;
    const QByteArray csv = HistoryCsv::of(history_, zone);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(). The chain
    // stops at the first failure, so after a short write there is no commit and an existing file
    // keeps its contents.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(csv) == csv.size() && file.commit();
    // The path is filled in last, so a percent sign and digit inside it are not taken for a place
    // marker. The message stays until setHistory() writes the count again.
    historySubtitle_->setText(saved ? QStringLiteral("已导出 %1 条到 %2").arg(history_.size()).arg(path)
                                    : QStringLiteral("导出失败:%1").arg(file.errorString()));
}

}  // namespace pomodoro
