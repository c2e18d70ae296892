// The settings rows of the capture modes and of saving: what they show with nothing stored,
// the one key each writes, and how they look (light, dark, and the countdown).
#include "ShotTestKit.h"

#include "Capture/DelayCountdown.h"
#include "Module/FileNamePattern.h"
#include "Settings/SettingControls.h"
#include "Settings/ShotSettings.h"

#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

TEST(CaptureSettings, DefaultsKeepTodaysBehaviour) {
    ModelRig rig;
    ShotSettings page(*rig.model);
    EXPECT_EQ(page.delayPicker()->selected(), "0");
    EXPECT_EQ(page.nameField()->text(), "");
    EXPECT_EQ(page.nameField()->placeholderText(), FileNamePattern::defaultPattern);
    EXPECT_TRUE(page.nameRow()->subtitleLabel()->text().contains("%Y"));
    EXPECT_EQ(page.formatPicker()->selected(), "png");
    EXPECT_TRUE(page.qualityStepper()->isHidden());
    EXPECT_FALSE(page.ocrCopySwitch()->isOn());
    EXPECT_EQ(rig.model->fileName(), "截图 " + QDateTime::fromMSecsSinceEpoch(rig.clock.nowMs()).toString("yyyyMMdd_HHmmss") + ".png");
}

TEST(CaptureSettings, EachRowWritesItsKeyOnly) {
    ModelRig rig(R"({"format":"jpeg","jpegQuality":100})");
    ShotSettings page(*rig.model);
    EXPECT_FALSE(page.qualityStepper()->isHidden());
    EXPECT_EQ(page.folderRow()->subtitleLabel()->text(), "钉图模式下截完即保存一份 JPEG");
    EXPECT_EQ(page.qualityStepper()->label()->text(), "100");
    EXPECT_FALSE(page.qualityStepper()->up()->isEnabled());
    page.qualityStepper()->down()->click();
    page.formatPicker()->segment("png")->click();
    EXPECT_TRUE(page.qualityStepper()->isHidden());
    page.delayPicker()->segment("10")->click();
    page.ocrCopySwitch()->click();
    QTest::keyClicks(page.nameField(), "%Y");
    std::vector<std::string> expected{R"({"jpegQuality":95})", R"({"format":"png"})", R"({"delay":10})",
                                      R"({"ocrToClipboard":true})", R"({"fileName":"%"})", R"({"fileName":"%Y"})"};
    EXPECT_EQ(rig.shell->patches, expected);
    EXPECT_EQ(page.delayPicker()->selected(), "10");
    EXPECT_TRUE(page.ocrCopySwitch()->isOn());
    EXPECT_EQ(rig.model->cfg().delaySeconds(), 10);
}

// Pictures for a person to look at (ZENT_SHOT_SNAPSHOTS): the page in both appearances, with
// JPEG chosen so that every new row shows, and the countdown capsule.
TEST(CaptureSettings, Snapshots) {
    for (auto [appearance, name] : {std::pair{zent::ZentTheme::Appearance::light, "capture-settings-light.png"},
                                    std::pair{zent::ZentTheme::Appearance::dark, "capture-settings-dark.png"}}) {
        zent::ZentTheme::setAppearance(appearance);
        ModelRig rig(R"({"format":"jpeg","delay":5,"ocrToClipboard":true,"fileName":"截图 %Y-%m-%d %H.%M.%S"})");
        ShotSettings page(*rig.model);
        page.resize(520, 900);
        page.show();
        zent::test::spin();
        page.resize(520, page.sizeHint().height());
        // The page draws no background of its own: the settings window's goes behind it.
        QImage shot(page.size(), QImage::Format_RGB32);
        shot.fill(zent::ZentTheme::isDark() ? QColor(30, 30, 32) : QColor(236, 236, 236));
        page.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        keep(shot, name);
    }
    zent::ZentTheme::setAppearance(zent::ZentTheme::Appearance::light);

    ModelRig rig;
    DelayCountdown countdown(10, rig.timers.factory(), [] {}, [] {});
    rig.timers.advance(1000);
    zent::test::spin();
    QImage capsule = countdown.grab().toImage();
    EXPECT_EQ(countdown.numberText(), "9");
    keep(capsule, "countdown.png");
}

}  // namespace
}  // namespace screenshot::test
