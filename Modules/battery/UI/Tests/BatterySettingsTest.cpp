/*
 * Drives the settings page with simulated mouse clicks and checks both the patches the shell
 * receives and what the controls show afterwards. PageRig puts a visible page on the Rig's model;
 * click() and selected() address picker segments by their label. The controls are expected to
 * follow what the shell holds, so a refused write or an outside change shows up in them as well.
 */
#include "BatteryTestKit.h"

#include "BatterySettings.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace battery {
namespace {

using test::Rig;

// Nothing selected gives nullopt, which is how a stored value missing from the options is
// recognised.
std::optional<QString> selected(const zent::ZentSegmentedPicker& picker) {
    for (std::size_t i = 0; i < picker.count(); ++i)
        if (picker.isSelected(i)) return picker.option(i).label;
    return std::nullopt;
}

void click(zent::ZentSegmentedPicker& picker, const QString& label) {
    for (std::size_t i = 0; i < picker.count(); ++i)
        if (picker.option(i).label == label) {
            QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(i).center().toPoint());
            return;
        }
    // A missing label is recorded as a failure but does not stop the test, so later checks in it
    // still run.
    ADD_FAILURE() << "no segment " << label.toStdString();
}

struct PageRig : Rig {
    std::unique_ptr<BatterySettings> page;
    explicit PageRig(std::string settings = "{}") : Rig(std::move(settings)) {
        page = std::make_unique<BatterySettings>(model(), BatterySettings::refreshOptions(), BatterySettings::offlineOptions());
        page->resize(480, 360);
        page->show();
        settle();
    }
};

TEST(BatterySettingsTest, UnsetKeysShowTheirFallbacksAndNothingIsWritten) {
    PageRig rig;
    EXPECT_EQ(selected(*rig.page->refreshPicker()), QStringLiteral("1分"));
    EXPECT_EQ(selected(*rig.page->offlinePicker()), QStringLiteral("30分"));
    EXPECT_FALSE(rig.page->keepAwake()->isOn());
    EXPECT_TRUE(rig.shell->patches.empty());
    // A stored value outside the table shows no segment.
    PageRig odd(R"({"refreshSec":45})");
    EXPECT_EQ(selected(*odd.page->refreshPicker()), std::nullopt);
}

TEST(BatterySettingsTest, EachControlSendsItsOneKey) {
    PageRig rig(R"({"refreshSec":10})");
    click(*rig.page->offlinePicker(), QStringLiteral("15分"));
    click(*rig.page->refreshPicker(), QStringLiteral("5分"));
    QTest::mouseClick(rig.page->keepAwake(), Qt::LeftButton);
    // Labels turn into stored units: refreshSec is in seconds, so the five-minute segment sends
    // 300, while offlineMin sends 15 as it stands.
    EXPECT_EQ(rig.shell->patches,
              (std::vector<std::string>{R"({"offlineMin":15})", R"({"refreshSec":300})", R"({"preventSleep":true})"}));
    EXPECT_EQ(selected(*rig.page->offlinePicker()), QStringLiteral("15分"));
    EXPECT_EQ(selected(*rig.page->refreshPicker()), QStringLiteral("5分"));
    EXPECT_TRUE(rig.page->keepAwake()->isOn());
    QTest::mouseClick(rig.page->keepAwake(), Qt::LeftButton);
    // Switching off writes false rather than removing the key.
    EXPECT_EQ(rig.shell->patches.back(), R"({"preventSleep":false})");
    EXPECT_FALSE(rig.page->keepAwake()->isOn());
}

TEST(BatterySettingsTest, ARefusedChangeSpringsBack) {
    PageRig rig(R"({"offlineMin":60})");
    rig.shell->refusePatches = true;
    click(*rig.page->offlinePicker(), QStringLiteral("立即"));
    QTest::mouseClick(rig.page->keepAwake(), Qt::LeftButton);
    // The shell records refused patches too, so both attempts count although the settings still
    // hold 60 and the picker returns to one hour.
    EXPECT_EQ(rig.shell->patches.size(), 2u);
    EXPECT_EQ(selected(*rig.page->offlinePicker()), QStringLiteral("1时"));
    EXPECT_FALSE(rig.page->keepAwake()->isOn());
}

TEST(BatterySettingsTest, TheSwitchFollowsAChangeMadeElsewhere) {
    PageRig rig;
    // Replacing the shell's settings tells the page nothing by itself; the event makes the model
    // read them again.
    rig.shell->settings = R"({"preventSleep":true})";
    rig.event("settingsChanged");
    EXPECT_TRUE(rig.page->keepAwake()->isOn());
}

TEST(BatterySettingsTest, CarriesTheTextsOfThePage) {
    PageRig rig;
    QStringList texts;
    for (QLabel* label : rig.page->findChildren<QLabel*>()) texts << label->text();
    // Adjacent literals join, so the last two lines form a single text; each text must match a
    // label in full.
    for (const char* expected : {"数据更新间隔", "多久刷新一次电量", "移除离线设备", "外设断连后保留多久再移除", "不睡眠模式",
                                 "下载、投屏时保持系统不睡眠(卡片标题栏也可一键切换)",
                                 "外设电量来自 Linux 内核(/sys/class/power_supply,含罗技接收器下的设备)"
                                 "和系统的 UPower、BlueZ 服务,无需授权;只报告电量等级的设备显示为大致等级。"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    for (const QString& text : texts) EXPECT_FALSE(text.contains(QStringLiteral("系统设置"))) << "no macOS settings on Linux";
}

}  // namespace
}  // namespace battery
