/*
 * Checks the settings page against a real model: a click on a segment must reach the shell as a
 * patch, and a value from the shell must move the selection. The segments are read as flags, so a
 * period that no segment offers shows as five false ones.
 */
#include "SysTestKit.h"

#include "SysSettings.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace sysmon {
namespace {

using test::Rig;

std::vector<bool> selection(const zent::ZentSegmentedPicker& picker) {
    std::vector<bool> out;
    for (std::size_t i = 0; i < picker.count(); ++i) out.push_back(picker.isSelected(i));
    return out;
}

// The click goes to the middle of the segment's rectangle, so the page is sized and shown first to
// give the picker its layout.
void click(zent::ZentSegmentedPicker& picker, std::size_t index) {
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(index).center().toPoint());
}

TEST(SysSettingsTest, TheSegmentShowsThePeriodAndPickingOneWritesIt) {
    Rig rig(R"({"refreshSec":4})");  // written by other means: no segment
    SysSettings page(rig.model(), SysSettings::refreshOptions());
    page.resize(420, 200);
    page.show();
    zent::ZentSegmentedPicker& picker = *page.picker();
    ASSERT_EQ(picker.count(), 5u);
    EXPECT_EQ(picker.option(3).label, QStringLiteral("5秒"));
    EXPECT_EQ(selection(picker), std::vector<bool>(5, false));

    click(picker, 3);
    ASSERT_EQ(rig.shell->patches.size(), 1u);
    EXPECT_EQ(zent::JSONValue::parse(rig.shell->patches[0]), zent::JSONValue::parse(R"({"refreshSec":5})"));
    EXPECT_EQ(selection(picker), (std::vector<bool>{false, false, false, true, false}));

    // The shell hands back another value: the page follows the model.
    rig.shell->settings = R"({"refreshSec":1})";
    // The test does not touch the page here; the new value reaches it through the model, which
    // rereads the settings on this event.
    rig.event("settingsChanged");
    EXPECT_EQ(selection(picker), (std::vector<bool>{true, false, false, false, false}));
}

TEST(SysSettingsTest, CarriesTheTextsOfThePage) {
    Rig rig;
    SysSettings page(rig.model(), SysSettings::refreshOptions());
    QStringList texts;
    for (QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
    for (const char* expected : {"刷新频率", "越短越实时,越长越省电", "卡片标题栏的插头图标 → 端口管理。"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // Empty settings give the fallback of 2 seconds, which is the second segment.
    EXPECT_EQ(selection(*page.picker()), (std::vector<bool>{false, true, false, false, false}));
}

}  // namespace
}  // namespace sysmon
