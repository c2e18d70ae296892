/*
 * Runs the settings page over a scripted shell: each test stores a JSON text, builds the page on
 * it, finds the controls by object name and compares their state, or the patches the shell
 * received. The stored value decides what is shown, both at the start and after a refused change.
 */
#include "ShelfSettings.h"
#include "ShelfTestKit.h"

#include "ZentKit/Theme/ZentSwitch.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace shelf {
namespace {

using namespace test;
using zent::JSONValue;

// The model in the base class is built before the page that refers to it, and outlives it on
// destruction.
struct PageRig : ModelRig {
    ShelfSettings page;
    explicit PageRig(std::string settings) : ModelRig({}, std::move(settings)), page(*model) {
        page.resize(520, 300);
        page.show();
        settle();
    }
};

TEST(ShelfSettingsTest, ShowsWhatIsStoredAndTheDefaultsOtherwise) {
    struct Case {
        const char* stored;
        bool autoOpen;
        const char* shown;  // none: no option matches
    } cases[] = {
        {"{}", false, "每次询问"},
        {R"({"autoOpen":"yes","clearMode":"delete"})", false, "每次询问"},
        {R"({"autoOpen":true,"clearMode":"record"})", true, "只清记录"},
        {R"({"clearMode":"delete"})", false, "原文件移到废纸篓"},
        {R"({"clearMode":"trash"})", false, nullptr},
    };
    // One value of the wrong type resets both settings: with "yes" for autoOpen, the valid
    // "delete" is not shown either. An unknown mode such as "trash" is kept apart from that and
    // leaves the picker without a selection.
    for (const Case& c : cases) {
        PageRig rig(c.stored);
        EXPECT_EQ(part<zent::ZentSwitch>(rig.page, "shelf-auto-open")->isOn(), c.autoOpen) << c.stored;
        auto* picker = part<QComboBox>(rig.page, "shelf-clear-mode");
        if (c.shown)
            EXPECT_EQ(picker->currentText(), QString::fromUtf8(c.shown)) << c.stored;
        else
            EXPECT_EQ(picker->currentIndex(), -1) << c.stored;
    }
}

TEST(ShelfSettingsTest, EachControlSendsItsOneKey) {
    PageRig rig("{}");
    QTest::mouseClick(part<zent::ZentSwitch>(rig.page, "shelf-auto-open"), Qt::LeftButton);
    auto* picker = part<QComboBox>(rig.page, "shelf-clear-mode");
    // Emitting the signal does not move the picker, so the text checked below must have been set
    // by the page.
    picker->activated(2);  // as a pick from the list does
    ASSERT_EQ(rig.shell->patches.size(), 2u);
    EXPECT_EQ(JSONValue::parse(rig.shell->patches[0]), JSONValue::parse(R"({"autoOpen":true})"));
    EXPECT_EQ(JSONValue::parse(rig.shell->patches[1]), JSONValue::parse(R"({"clearMode":"delete"})"));
    EXPECT_TRUE(part<zent::ZentSwitch>(rig.page, "shelf-auto-open")->isOn());
    EXPECT_EQ(picker->currentText(), QStringLiteral("原文件移到废纸篓"));
    EXPECT_EQ(part<QLabel>(rig.page, "shelf-settings-note")->text(),
              QStringLiteral("暂存柜只记录文件位置,不会复制文件;原文件被移动或删除后记录会自动消失。"));
}

TEST(ShelfSettingsTest, ARefusedChangeFallsBackToTheStoredValue) {
    PageRig rig(R"({"clearMode":"record"})");
    rig.shell->refusePatches = true;
    auto* picker = part<QComboBox>(rig.page, "shelf-clear-mode");
    // A real pick moves the picker before it signals. Without this step the picker would still
    // show the stored value and the fallback would have nothing to undo.
    picker->setCurrentIndex(2);
    picker->activated(2);
    EXPECT_EQ(picker->currentText(), QStringLiteral("只清记录"));
    QTest::mouseClick(part<zent::ZentSwitch>(rig.page, "shelf-auto-open"), Qt::LeftButton);
    EXPECT_FALSE(part<zent::ZentSwitch>(rig.page, "shelf-auto-open")->isOn());
}

}  // namespace
}  // namespace shelf
