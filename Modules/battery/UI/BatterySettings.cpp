/*
 * Builds the settings page: two segmented pickers and a switch, each bound to one key of the
 * model's settings. A user's choice goes to BatteryModel::write as a patch, and the model's
 * cfgChanged signal brings the controls back in line with what was stored. The controls keep a
 * pointer to the model, which must therefore outlive the page.
 */
#include "BatterySettings.h"

#include "BatteryModel.h"
#include "ZentKit/Theme/ZentText.h"

#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace battery {
namespace {

// Wrapping is on because the note at the foot of the page is far longer than a line.
QLabel* text(const QString& content, double size, bool secondary) {
    auto* label = new QLabel(content);
    label->setTextFormat(Qt::PlainText);
    label->setFont(zent::ZentText::font(size));
    label->setWordWrap(true);
    if (secondary) zent::ZentText::setColor(label, zent::ZentTheme::text2());
    return label;
}

class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    // The temporary painter lives until the end of the statement, so painting is finished before
    // the handler returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), zent::ZentTheme::separator().current()); }
};

// Title and subtitle over a segmented picker bound to one key of the settings.
QWidget* segmented(const QString& title, const QString& subtitle, zent::ZentSegmentedPicker* picker) {
    // Made without a parent; the box gets one when the caller adds it to a layout, and the labels
    // and the picker become the box's children.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(text(title, 13, false));
    heading->addWidget(text(subtitle, 11, true));
    column->addLayout(heading);
    column->addWidget(picker);
    return box;
}

}  // namespace

// The number is the stored value in seconds and the text only its label: 120 shows as "2分". The
// smallest choice, 10, is above the model's floor of 5 seconds, so each choice is used as it
// stands.
BatterySettings::Options BatterySettings::refreshOptions() {
    return {{10, QStringLiteral("10秒")}, {30, QStringLiteral("30秒")}, {60, QStringLiteral("1分")},
            {120, QStringLiteral("2分")}, {300, QStringLiteral("5分")}};
}

// Stored in minutes, so 120 shows as "2时". 0 is a real choice and differs from an unset key, which
// the picker shows as 30.
BatterySettings::Options BatterySettings::offlineOptions() {
    return {{0, QStringLiteral("立即")}, {5, QStringLiteral("5分")}, {15, QStringLiteral("15分")},
            {30, QStringLiteral("30分")}, {60, QStringLiteral("1时")}, {120, QStringLiteral("2时")}};
}

BatterySettings::BatterySettings(BatteryModel& model, Options refresh, Options offline, QWidget* parent)
    : QWidget(parent) {
    BatteryModel* m = &model;
    // The getter reads the model whenever it is called, so the picker needs no copy of the value.
    // The fallback for an unset key is only displayed; nothing is written until the user picks.
    // Choosing "2分" sends a patch with refreshSec = 120 and the other two keys unset, which leaves
    // them as they are.
    refresh_ = new zent::ZentSegmentedPicker(
        std::move(refresh), [m] { return std::optional<std::int64_t>(m->cfg().refreshSec.value_or(refreshShownWhenUnset)); },
        [m](std::int64_t seconds) { m->write(BatteryCfg{std::nullopt, seconds, std::nullopt}); });
    offline_ = new zent::ZentSegmentedPicker(
        std::move(offline), [m] { return std::optional<std::int64_t>(m->cfg().offlineMin.value_or(offlineShownWhenUnset)); },
        [m](std::int64_t minutes) { m->write(BatteryCfg{std::nullopt, std::nullopt, minutes}); });
    // BatteryCfg is filled by position: preventSleep, refreshSec, offlineMin. Reordering its
    // fields would send these values to the wrong keys.
    keepAwake_ = new zent::ZentSwitch([m](bool on) { m->write(BatteryCfg{on, std::nullopt, std::nullopt}); });
    // The switch is given no getter, unlike the pickers, so its state has to be set here and again
    // on each change. An unset key shows as off.
    keepAwake_->setOn(model.cfg().preventSleep.value_or(false));

    auto* page = new QVBoxLayout(this);
    page->setSpacing(12);
    auto* group = new zent::ZentSettingsGroup;
    group->addRow(segmented(QStringLiteral("数据更新间隔"), QStringLiteral("多久刷新一次电量"), refresh_));
    group->addRow(new Divider);
    group->addRow(segmented(QStringLiteral("移除离线设备"), QStringLiteral("外设断连后保留多久再移除"), offline_));
    group->addRow(new Divider);
    group->addRow(new zent::ZentSettingRow(QStringLiteral("不睡眠模式"),
                                           QStringLiteral("下载、投屏时保持系统不睡眠(卡片标题栏也可一键切换)"), keepAwake_));
    page->addWidget(group);
    page->addWidget(text(QStringLiteral("外设电量来自 Linux 内核(/sys/class/power_supply,含罗技接收器下的设备)"
                                        "和系统的 UPower、BlueZ 服务,无需授权;只报告电量等级的设备显示为大致等级。"),
                         11, true));
    // Takes up the spare height, so the group and the note stay at the top of a tall page.
    page->addStretch(1);

    // This also covers changes made outside the page, as the model rereads its settings on
    // "settingsChanged". With this page as the context object, Qt drops the connection when the
    // page is destroyed.
    connect(&model, &BatteryModel::cfgChanged, this, [this, &model] {
        refresh_->update();
        offline_->update();
        keepAwake_->setOn(model.cfg().preventSleep.value_or(false));
    });
}

}  // namespace battery
