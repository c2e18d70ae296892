// The settings page: defaults, the patches each control sends, and the derived texts.
#include "ShotTestKit.h"

#include "Capture/CaptureController.h"
#include "Capture/SelectionGeometry.h"
#include "Module/ScreenSpace.h"

#include "Settings/SettingControls.h"
#include "Settings/ShotSettings.h"

#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentSettingRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QTest>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// Puts a ShotSettings page on a ModelRig, works its controls, and compares the JSON patches the
// rig's shell recorded and the texts the page shows; the hint table alone calls static functions
// directly. A control's change goes out as a patch, and the page then shows what the settings
// hold. Tests that depend on the permission or on the AI provider call appeared() first. The
// Wayland override outlives the page and the rig, so the tests that set it also clear it.
TEST(Settings, DefaultsWithNothingStored) {
    ModelRig rig;
    ShotSettings page(*rig.model);
    page.appeared();
    EXPECT_TRUE(page.pinSwitch()->isOn());
    EXPECT_TRUE(page.copySwitch()->isOn());
    EXPECT_EQ(page.folderPicker()->currentText(), "不保存");
    EXPECT_EQ(page.folderRow()->subtitleLabel()->text(), "钉图模式下截完即保存一份 PNG");
    EXPECT_FALSE(page.borderRow()->isHidden());
    EXPECT_EQ(page.borderStepper()->label()->text(), "2 px");
    EXPECT_EQ(page.ocrPicker()->selected(), "offline");
    EXPECT_TRUE(page.keyRow()->isHidden());
    EXPECT_EQ(page.enginePicker()->selected(), "system");
    EXPECT_TRUE(page.toolBox("qr")->isChecked());
    // Pin has no checkbox, so the lookup returns null, although the stored settings may still hold
    // a value for it.
    EXPECT_EQ(page.toolBox("pin"), nullptr);
    EXPECT_TRUE(page.grantButton()->isHidden());
    EXPECT_EQ(page.permissionRow()->subtitleLabel()->text(), "已授权");
}

// Without pins a capture would have nowhere to go but the clipboard, so one patch turns pins off
// and automatic copying on, and the copy switch is locked in the on position. Both keys travel
// together, so the stored settings never show one without the other.
TEST(Settings, PinModeOffSendsAutoCopyAlongAndLocksIt) {
    ModelRig rig;
    ShotSettings page(*rig.model);
    page.pinSwitch()->click();
    ASSERT_EQ(rig.shell->patches.size(), 1u);
    EXPECT_EQ(rig.shell->patches[0], R"({"autoCopy":true,"float":false})");
    EXPECT_FALSE(page.copySwitch()->isEnabled());
    EXPECT_TRUE(page.copySwitch()->isOn());
    EXPECT_TRUE(page.borderRow()->isHidden());
    EXPECT_EQ(page.folderRow()->subtitleLabel()->text(), "仅钉图模式下自动保存;标注界面可点「保存」");
    page.pinSwitch()->click();
    // Turning pins on again sends that key alone and leaves automatic copying as it was stored.
    EXPECT_EQ(rig.shell->patches[1], R"({"float":true})");
}

TEST(Settings, EachControlPatchesItsKeyOnly) {
    // Starts the border at its upper limit and selects the custom OCR mode, the one whose key and
    // secret fields are used below.
    ModelRig rig(R"({"ocrMode":"custom","borderWidth":8})");
    ShotSettings page(*rig.model);
    EXPECT_FALSE(page.borderStepper()->up()->isEnabled());  // stops at 8
    page.borderStepper()->down()->click();
    page.toolBox("qr")->click();
    // Checking the box again sends an explicit true; the key is not removed from the patch.
    page.toolBox("qr")->click();
    // Clearing the field from code adds no entry to the expected patches; the typed character
    // does.
    page.keyField()->setText("");
    QTest::keyClicks(page.keyField(), "k");
    EXPECT_EQ(page.secretField()->echoMode(), QLineEdit::Password);
    std::vector<std::string> expected{R"({"borderWidth":7})", R"({"tools":{"qr":false}})", R"({"tools":{"qr":true}})",
                                      R"({"youdaoKey":"k"})"};
    EXPECT_EQ(rig.shell->patches, expected);
    EXPECT_EQ(page.keyField()->text(), "k");  // the field keeps its text while typing
}

TEST(Settings, ToolChoicesMadeInARowAreAllKept) {
    // The shell replaces the whole tools object, so every change sends all of it.
    ModelRig rig(R"({"tools":{"pin":false}})");
    ShotSettings page(*rig.model);
    page.toolBox("qr")->click();
    page.toolBox("ocr")->click();
    std::vector<std::string> expected{R"({"tools":{"pin":false,"qr":false}})",
                                      R"({"tools":{"ocr":false,"pin":false,"qr":false}})"};
    EXPECT_EQ(rig.shell->patches, expected);
    // The stored choice for pin survives both clicks even though the page offers no box for it.
    EXPECT_EQ(rig.model->hiddenTools(), (std::set<std::string>{"ocr", "pin", "qr"}));
    EXPECT_FALSE(page.toolBox("qr")->isChecked());
    EXPECT_FALSE(page.toolBox("ocr")->isChecked());
}

TEST(Settings, AWaylandSessionSaysCaptureIsUnsupportedInsteadOfOfferingAGrant) {
    ModelRig rig;
    rig.capture->permission = false;
    // Set before the page is built and before the capture begins, since both are expected to
    // follow it.
    ScreenSpace::pretendWayland(true);
    ShotSettings page(*rig.model);
    page.appeared();
    EXPECT_EQ(page.permissionRow()->subtitleLabel()->text(), ScreenSpace::waylandMessage);
    EXPECT_TRUE(page.grantButton()->isHidden());
    rig.model->capture().begin(false);
    EXPECT_EQ(ShotHUD::text(), ScreenSpace::waylandMessage);
    // The message replaces the permission request: beginning a capture must not ask for a grant
    // that could not help here.
    EXPECT_EQ(rig.capture->permissionRequests, 0);
    // Clears the override for later tests. The checks above are EXPECTs, which carry on after a
    // failure; a failing ASSERT would return before this line.
    ScreenSpace::pretendWayland(std::nullopt);
}

TEST(Settings, AWaylandSessionWithAScreenshotPortalCapturesWithoutWindowSnapping) {
    ModelRig rig;
    rig.capture->permission = true;  // the shell found the desktop's Screenshot portal
    ScreenSpace::pretendWayland(true);
    ShotSettings page(*rig.model);
    page.appeared();
    EXPECT_EQ(page.permissionRow()->subtitleLabel()->text(), "经桌面的截图门户截图");
    EXPECT_TRUE(page.grantButton()->isHidden());
    rig.model->capture().begin(false);
    EXPECT_EQ(rig.capture->captures, 1);
    EXPECT_TRUE(rig.model->capture().active());
    // Ends the running capture while the override still holds.
    rig.model->capture().cancel();
    ScreenSpace::pretendWayland(std::nullopt);
    EXPECT_EQ(SelectionGeometry::hintText(false, false), "拖拽框选 · Wayland 不告知其他程序的窗口位置,不能整窗选取 · Esc 取消");
}

TEST(Settings, FolderChoiceAndCancel) {
    ModelRig rig;
    ShotSettings page(*rig.model);
    // The shell has no picked folder yet, which stands for a cancelled dialog: nothing is sent,
    // and the picker must go back from the custom entry to the stored choice.
    emit page.folderPicker()->activated(4);  // 自定义…, cancelled
    EXPECT_TRUE(rig.shell->patches.empty());
    EXPECT_EQ(page.folderPicker()->currentText(), "不保存");
    rig.shell->picked = QUrl::fromLocalFile("/Users/a/Shots");
    emit page.folderPicker()->activated(4);
    ASSERT_EQ(rig.shell->patches.size(), 1u);
    EXPECT_EQ(page.folderPicker()->currentText(), "自定义…");
    EXPECT_EQ(page.folderRow()->subtitleLabel()->text(), "/Users/a/Shots");
}

TEST(Settings, AIEngineNeedsAConfiguredProvider) {
    ModelRig rig;
    ShotSettings page(*rig.model);
    EXPECT_FALSE(page.enginePicker()->segment("ai")->isEnabled());
    // Queued before appeared(), which asks for the status. The answer arrives later, hence the
    // wait before the segment is checked.
    rig.shell->queued["translate.aiStatus"].push_back(reply(R"({"configured":true,"provider":"","model":"m1"})"));
    page.appeared();
    zent::test::waitUntil([&] { return rig.model->aiStatus().has_value(); });
    EXPECT_TRUE(page.enginePicker()->segment("ai")->isEnabled());
    page.enginePicker()->segment("ai")->click();
    EXPECT_EQ(rig.shell->patches.back(), R"({"translateEngine":"ai"})");
    // An empty provider name is shown as the default provider.
    EXPECT_EQ(page.engineRow()->subtitleLabel()->text(), "使用 默认 Provider · m1;截图里选中的文字会发送给该服务");
}

// The status has three cases: not known yet, known but not configured, and configured. With the
// system engine, an unconfigured provider adds a sentence that tells the user where to add one,
// while an unknown status adds nothing.
TEST(Settings, TranslateHintTable) {
    ShotCfg ai;
    ai.translateEngine = "ai";
    ShotCfg system;
    AIStatus off{false, "", ""};
    AIStatus p1{true, "p1", "m1"};
    EXPECT_EQ(ShotSettings::translateHint(ai, std::nullopt, false), "使用「设置 → AI 模型」里的默认 Provider");
    EXPECT_EQ(ShotSettings::translateHint(ai, off, false), "还没配置 AI 模型:请到「设置 → AI 模型」添加 Provider,未配置前翻译会失败");
    EXPECT_EQ(ShotSettings::translateHint(ai, p1, false), "使用 p1 · m1;截图里选中的文字会发送给该服务");
    EXPECT_EQ(ShotSettings::translateHint(system, std::nullopt, true), "本机离线翻译,不联网");
    EXPECT_EQ(ShotSettings::translateHint(system, off, true), "本机离线翻译,不联网。「AI 模型」需先在「设置 → AI 模型」添加 Provider");
    ShotCfg empty;
    // An empty folder string counts as no folder, so the picker does not take it for a custom
    // path.
    empty.saveDir = "";
    EXPECT_EQ(ShotSettings::saveDirTag(empty), "none");
}

TEST(Settings, NoCaptureServiceShowsTheGrantButtonThatDoesNothing) {
    ModelRig rig("{}", false);
    ShotSettings page(*rig.model);
    page.appeared();
    EXPECT_FALSE(page.grantButton()->isHidden());
    // There is no service to ask, so this click passes by getting through without a crash; the
    // second rig has a service and counts one request.
    page.grantButton()->click();
    ModelRig denied;
    denied.capture->permission = false;
    ShotSettings second(*denied.model);
    second.appeared();
    second.grantButton()->click();
    EXPECT_EQ(denied.capture->permissionRequests, 1);
    EXPECT_EQ(second.permissionRow()->subtitleLabel()->text(), "截图需要「屏幕录制」权限,授权后重新截图即可");
}

TEST(Settings, ARefusedWriteShowsTheStoredValueAgain) {
    ModelRig rig(R"({"border":true})");
    rig.shell->refusePatches = true;
    ShotSettings page(*rig.model);
    // The click flips the switch on screen first. The shell then refuses the patch, so the page
    // has to set the switch back to the stored value.
    page.borderSwitch()->click();
    EXPECT_TRUE(page.borderSwitch()->isOn());
}

}  // namespace
}  // namespace screenshot::test
