/*
 * Builds the settings page and turns its controls into configuration patches for the model. The
 * threshold and the switch do not keep a user's change themselves: it goes out through
 * setConfig(), and refresh() shows the result once snapChanged fires. The limit field works
 * differently. Its text lives in limitDraft_, is sent on Return, and is filled from the snapshot
 * only when the field comes on screen.
 */
#include "UsageSettings.h"

#include "Divider.h"
#include "ThresholdStepper.h"
#include "UsageModel.h"
#include "UsageStyle.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentSwitch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include <charconv>
#include <functional>

namespace vibeusage {
namespace {

using zent::ZentTheme;

// Tells the page each time it comes on screen, which is when the draft is filled anew.
class LimitField : public QLineEdit {
public:
    explicit LimitField(std::function<void()> appeared) : appeared_(std::move(appeared)) {}

protected:
    void showEvent(QShowEvent* event) override {
        QLineEdit::showEvent(event);
        // Spontaneous show events come from the window system, for example when a minimised window
        // is restored. Refilling then would wipe a half-typed draft.
        if (!event->spontaneous()) appeared_();
    }

private:
    std::function<void()> appeared_;
};

QString css(const QColor& color) {
    // Alpha as a percentage: Qt's style sheets read a bare number as 0-255.
    return QStringLiteral("rgba(%1,%2,%3,%4%)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF() * 100);
}

// The colours are fixed into the string for the appearance of the moment, so the sheet has to be
// built again when that changes.
QString roundedBorderSheet() {
    bool dark = ZentTheme::isDark();
    // An alpha of 15 out of 255 is a white veil of about 6% over the dark background; the light
    // field is solid white.
    QColor fill = dark ? QColor(255, 255, 255, 15) : QColor(Qt::white);
    QColor border = ZentTheme::primary().current();
    border.setAlphaF(0.18f);
    return QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:5px;padding:0 5px;color:%3;}")
        .arg(css(fill), css(border), css(UsageStyle::primaryText().current()));
}

// A title with a grey subtitle below it, for a row without a control.
QWidget* label(const QString& title, const QString& subtitle) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QLabel(title);
    top->setObjectName("title");
    top->setTextFormat(Qt::PlainText);
    top->setFont(zent::ZentText::font(13));
    zent::ZentText::setColor(top, UsageStyle::primaryText());
    column->addWidget(top);
    auto* below = new QLabel(subtitle);
    below->setObjectName("subtitle");
    below->setTextFormat(Qt::PlainText);
    below->setWordWrap(true);
    below->setFont(zent::ZentText::font(11));
    zent::ZentText::setColor(below, ZentTheme::text2());
    column->addWidget(below);
    return box;
}

// Sets the threshold alone and leaves the patch's other fields at their defaults.
UsageConfigPatch thresholdPatch(std::int64_t value) {
    UsageConfigPatch patch;
    patch.threshold = value;
    return patch;
}

}  // namespace

UsageSettings::UsageSettings(UsageModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("usage-settings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new zent::ZentPlaceholder(QStringLiteral("加载中\u2026"), "hourglass");
    placeholder_->setObjectName("usage-loading");
    column->addWidget(placeholder_);
    // Has to run before refresh(), which uses the group, the stepper and the switch created here.
    group_ = buildGroup();
    column->addWidget(group_);
    column->addStretch(1);
    connect(&model_, &UsageModel::snapChanged, this, [this] { refresh(); });
    // Covers a snapshot that arrived before this page was built, for which no signal will come.
    refresh();
}

std::int64_t UsageSettings::limitFromDraft(const QString& draft) {
    // Numeric in the Unicode sense (any script's digits, fractions, numerals) is kept, but only
    // ASCII digits read as a number: full-width digits or "½" give 0, as an unreadable entry.
    std::string kept;
    // Goes by code point, not UTF-16 unit, so a digit outside the basic plane is judged as one
    // character and not as two surrogates. Signs, separators and letters drop out here: "-5"
    // becomes 5, so the result is never negative.
    for (char32_t c : draft.toUcs4())
        if (QChar::isNumber(c)) kept += QString::fromUcs4(&c, 1).toStdString();
    std::int64_t value = 0;
    // Blank text and text such as "abc" end here.
    if (kept.empty()) return 0;
    auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
    // The parse must use up everything that was kept. It stops at the first character that is not
    // an ASCII digit, and without the end check a "1" followed by "½" would pass as 1. A number
    // too large for 64 bits sets the error and gives 0 as well.
    if (error != std::errc() || end != kept.data() + kept.size()) return 0;
    return value;
}

QWidget* UsageSettings::buildGroup() {
    auto* group = new zent::ZentSettingsGroup;
    group->setObjectName("usage-group");

    // The stepper calls the value function in its own constructor, when there may be no snapshot
    // yet; 85 stands in until one arrives.
    threshold_ = new ThresholdStepper(
        {50, 100, 5}, [this] { return model_.snap() ? model_.snap()->config.threshold : std::int64_t(85); },
        [this](std::int64_t value) { model_.setConfig(thresholdPatch(value)); });
    threshold_->setObjectName("usage-threshold");
    group->addRow(new zent::ZentSettingRow(QStringLiteral("提醒阈值"), QStringLiteral("任一窗口用量达到该百分比时提醒"), threshold_));
    group->addRow(new Divider);

    // It moves only when the backend's answer has replaced the configuration (refresh()).
    notify_ = new zent::ZentSwitch([this](bool wanted) {
        UsageConfigPatch patch;
        patch.notify = wanted;
        model_.setConfig(patch);
    });
    notify_->setObjectName("usage-notify");
    group->addRow(new zent::ZentSettingRow(QStringLiteral("达阈值时系统通知"),
                                           QStringLiteral("每个限额窗口只提醒一次,回落后重新武装"), notify_));
    group->addRow(new Divider);

    // The callback writes to limit_, which is assigned before the field can come on screen.
    limit_ = new LimitField([this] { limitAppeared(); });
    limit_->setObjectName("usage-limit");
    limit_->setPlaceholderText(QStringLiteral("自动估算"));
    limit_->setFixedSize(140, 22);
    limit_->setFont(zent::ZentText::font(13));
    // The placeholder colour and the style sheet both hold resolved colours, so both are set again
    // together.
    zent::followAppearance(limit_, [this] {
        QPalette palette = limit_->palette();
        palette.setColor(QPalette::PlaceholderText, ZentTheme::text3().current());
        limit_->setPalette(palette);
        limit_->setStyleSheet(roundedBorderSheet());
    });
    // textEdited fires for the user's edits but not for setText(), so filling the field in
    // limitAppeared() does not come back through here.
    connect(limit_, &QLineEdit::textEdited, this, [this](const QString& text) { limitDraft_ = text; });
    // Return is the only thing that sends the limit; leaving the field keeps the draft unsent.
    connect(limit_, &QLineEdit::returnPressed, this, [this] { submitLimit(); });
    group->addRow(new zent::ZentSettingRow(QStringLiteral("Claude 5 小时额度"),
                                           QStringLiteral("官方不公开限额;留空按近 14 天窗口峰值自动估算"), limit_));
    group->addRow(new Divider);

    auto* note = label(QStringLiteral("Codex 限额"),
                       QStringLiteral("ChatGPT 套餐直接采用 CLI 原生百分比;API key 用法按峰值估算,无需设置"));
    note->setObjectName("usage-codex-note");
    group->addRow(note);
    return group;
}

// Leaves the limit field's text alone, so a snapshot that arrives while the user is typing does
// not overwrite the draft.
void UsageSettings::refresh() {
    const auto& snap = model_.snap();
    placeholder_->setVisible(!snap);
    // This can bring the limit field on screen, and limitAppeared() then reads the snapshot. The
    // model stores a snapshot before it emits snapChanged, so the limit is already there.
    group_->setVisible(snap.has_value());
    if (!snap) return;
    // The stepper holds no value of its own and shows a new threshold only when told to refresh.
    threshold_->refresh();
    notify_->setOn(snap->config.notify);
}

void UsageSettings::limitAppeared() {
    const auto& snap = model_.snap();
    std::int64_t limit = snap ? snap->config.claudeLimit : 0;
    // A limit of 0 or less leaves the field empty, so its placeholder text shows. A real one is
    // written as bare digits, without separators, and so reads back as the same number: 3000000
    // stays 3000000.
    limitDraft_ = limit >= 1 ? QString::number(limit) : QString();
    limit_->setText(limitDraft_);
}

void UsageSettings::submitLimit() {
    UsageConfigPatch patch;
    // An empty or unreadable draft is sent as 0 and not left out of the patch, so clearing the
    // field and pressing Return replaces an earlier limit.
    patch.claudeLimit = limitFromDraft(limitDraft_);
    // The draft stays as typed: the field shows the stored limit only when it appears again.
    model_.setConfig(patch);
}

}  // namespace vibeusage
