// The model against a scripted shell: settings, the temporary folder, the recognition and
// translation requests with their fall-backs, saving and the HUD.
#include "ShotTestKit.h"

#include "Capture/CaptureController.h"
#include "Module/Module.h"
#include "Pin/PinManager.h"

#include <QDateTime>
#include <QTimeZone>

#include <fstream>
#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// The application object has to exist first, because generatedImage() draws text and Qt needs a
// QGuiApplication before it can use fonts. The 40 by 20 size differs from the other pictures saved
// below, so a file can be matched to its picture by size alone.
QImage picture() {
    zent::test::app();
    return generatedImage(40, 20);
}

// Builds the settings through the JSON writer instead of joining strings, so a path with
// characters that are special in JSON still gives readable settings.
std::string saveDirSettings(const std::string& dir) {
    zent::JSONObject object;
    object.set("saveDir", zent::JSONValue(dir));
    return zent::JSONValue(object).write();
}

// One value of the wrong type discards the settings as a whole. "float" is a string here, and
// although "border":false is well formed it is lost too, which is why hasBorder() is expected to
// be true.
TEST(ShotModel, WrongSettingsGiveEveryDefault) {
    ModelRig rig(R"({"float":"yes","border":false})");
    const ShotCfg& cfg = rig.model->cfg();
    EXPECT_EQ(cfg, ShotCfg{});
    EXPECT_TRUE(cfg.pinMode());
    EXPECT_TRUE(cfg.copiesOnPin());
    EXPECT_TRUE(cfg.hasBorder());
    EXPECT_EQ(cfg.borderPoints(), 2);
    EXPECT_FALSE(cfg.cloudOCR());
    EXPECT_FALSE(cfg.aiTranslation());
}

// Only an explicit false hides a tool. With ocr false and pin true the set is just {"ocr"}; a tool
// that is not mentioned, an empty "tools" object and missing settings hide nothing.
TEST(ShotModel, HiddenToolsAreOnlyTheOnesSwitchedOff) {
    struct Case {
        const char* settings;
        std::set<std::string> hidden;
    } cases[] = {{R"({"tools":{"ocr":false,"pin":true}})", {"ocr"}}, {R"({"tools":{}})", {}}, {"{}", {}}};
    for (const auto& c : cases) EXPECT_EQ(ModelRig(c.settings).model->hiddenTools(), c.hidden) << c.settings;
}

TEST(ShotModel, EmptiesItsTemporaryFolderAndSurvivesAnUnwritableOne) {
    {
        ModelRig first;
        // The leftover is written after the first model was built, so only the construction of the
        // second one, over the same data folder, can have removed it.
        std::ofstream(first.model->tmpDir() / "shot_OLD.png") << "x";
        zent::ModuleContext again("screenshot", first.dataDir, first.shell);
        ShotModel second(again, first.clock, first.timers.factory());
        EXPECT_TRUE(std::filesystem::is_empty(second.tmpDir()));
        EXPECT_EQ(std::filesystem::status(second.tmpDir()).permissions(), std::filesystem::perms::owner_all)
            << "screenshots waiting there are private";
    }
    auto shell = std::make_shared<ScriptedBackend>();
    // Directories cannot be created under /proc, not even by root, so the model is left without a
    // usable temporary folder whoever runs the test.
    zent::ModuleContext nowhere("screenshot", "/proc/no-such-place", shell);
    ShotModel model(nowhere);
    // Starts with an entry so that an empty list afterwards proves the callback ran. There is no
    // wait before the check: when the picture cannot be written, the empty answer has to come
    // before detectCodes() returns.
    std::vector<BarCode> codes{{"x", "y"}};
    model.detectCodes(picture(), [&](std::vector<BarCode> found) { codes = found; });
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(shell->calls.empty());  // nothing could be written, so nothing was asked
}

// The signal is sent for every one of these events, even the first, where the settings are still
// the same "{}" the model was built with. Listeners therefore cannot take cfgChanged as proof that
// a value differs.
TEST(ShotModel, SettingsChangedRereadsAndAlwaysAnnounces) {
    ModelRig rig;
    int announced = 0;
    QObject::connect(rig.model.get(), &ShotModel::cfgChanged, [&] { ++announced; });
    rig.shell->deliver("screenshot/settingsChanged", "{}");
    EXPECT_EQ(announced, 1);
    rig.shell->settings = R"({"ocrMode":"custom"})";
    // The payload is null on purpose: the new ocrMode can only have come from asking the shell for
    // its settings again, not from the event.
    rig.shell->deliver("screenshot/settingsChanged", "null");
    EXPECT_TRUE(rig.model->cfg().cloudOCR());
    EXPECT_EQ(rig.shell->deliver("screenshot/wake", "{}"), 1);  // no pins: nothing to move
    EXPECT_FALSE(rig.model->hasPins());
}

TEST(ShotModel, DetectCodesAsksForQRAndRemovesItsFile) {
    ModelRig rig;
    rig.shell->queued["vision.recognize"].push_back(
        reply(R"({"text":"","lines":[],"boxes":[],"codes":[{"value":"https://a.cn","type":"QR"}]})"));
    std::vector<BarCode> codes;
    rig.model->detectCodes(picture(), [&](std::vector<BarCode> found) { codes = found; });
    zent::test::waitUntil([&] { return !codes.empty(); });
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].value, "https://a.cn");
    EXPECT_EQ(*rig.shell->lastParams("vision.recognize")->get("mode")->stringValue(), "qr");
    // The scripted shell notes at the moment of the call whether the file under "path" exists.
    // Together with the empty folder on the next line this fixes the order: write the picture,
    // ask, get the answer, then delete.
    EXPECT_EQ(rig.shell->fileExisted, std::vector<bool>{true});
    EXPECT_TRUE(rig.tmpFiles().empty());

    rig.shell->queued["vision.recognize"].push_back(failure());
    // A stale entry makes the failure visible: a failed call must still run the callback, with an
    // empty list, or the wait below would run out with the old entry in place.
    codes = {{"stale", "x"}};
    rig.model->detectCodes(picture(), [&](std::vector<BarCode> found) { codes = found; });
    zent::test::waitUntil([&] { return codes.empty(); });
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(rig.tmpFiles().empty());
}

// One row of the engine table. `methods` is the exact sequence of calls expected, so it also shows
// that no needless second engine was asked. An empty `hud` means that no message may appear.
struct RecognizeCase {
    const char* name;
    const char* settings;
    std::vector<zent::test::FakeContextBackend::Answer> custom;  // answers of ocr.custom
    std::vector<std::string> methods;
    QString hud;
    std::string text;
};

// The cloud is asked only when ocrMode is exactly "custom" and both credentials are filled in;
// "Custom" goes to the device silently, while a blank secret goes there with a message. After a
// cloud call what counts is whether the reply has a text: {"text":""} is a valid result and ends
// the request, whereas {}, null and an error lead to a second call on the device.
TEST(ShotModel, RecognizeTextChoosesTheEngineAndFallsBack) {
    const char* onDevice = R"({"text":"本机","lines":["本机"],"boxes":[{"t":"本","x":0,"y":0,"w":0.5,"h":1}],"codes":[]})";
    const char* cloud = R"({"youdaoKey":"k","youdaoSecret":"s","ocrMode":"custom"})";
    std::vector<RecognizeCase> cases{
        {"offline", "{}", {}, {"vision.recognize"}, "", "本机"},
        {"case differs", R"({"ocrMode":"Custom","youdaoKey":"k","youdaoSecret":"s"})", {}, {"vision.recognize"}, "", "本机"},
        {"no secret", R"({"ocrMode":"custom","youdaoKey":"k","youdaoSecret":""})", {}, {"vision.recognize"},
         "请先在设置填写有道凭据,已转离线", "本机"},
        {"cloud text", cloud, {reply(R"({"text":"云"})")}, {"ocr.custom"}, "", "云"},
        {"cloud empty text", cloud, {reply(R"({"text":""})")}, {"ocr.custom"}, "", ""},
        {"cloud without text", cloud, {reply("{}")}, {"ocr.custom", "vision.recognize"}, "有道 OCR 失败,已转离线", "本机"},
        {"cloud null", cloud, {reply("null")}, {"ocr.custom", "vision.recognize"}, "有道 OCR 失败,已转离线", "本机"},
        {"cloud error", cloud, {failure()}, {"ocr.custom", "vision.recognize"}, "有道 OCR 失败,已转离线", "本机"},
    };
    for (const auto& c : cases) {
        ModelRig rig(c.settings);
        // The HUD is shared by all rigs, so a message from the previous case could still be there.
        // The dash overwrites it and, if it is unchanged at the end, shows that the model said
        // nothing.
        ShotHUD::show("—");
        // The device engine can answer in every case, with a text the cloud replies never contain,
        // so the result alone tells which engine supplied it.
        rig.shell->answers["vision.recognize"] = reply(onDevice);
        for (const auto& a : c.custom) rig.shell->queued["ocr.custom"].push_back(a);
        std::optional<std::string> text;
        rig.model->recognizeText(picture(), [&](std::string t, std::vector<OCRBox>) { text = t; });
        zent::test::waitUntil([&] { return text.has_value(); });
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(*text, c.text) << c.name;
        EXPECT_EQ(rig.shell->methods(), c.methods) << c.name;
        EXPECT_EQ(ShotHUD::text(), c.hud.isEmpty() ? QString("—") : c.hud) << c.name;
        EXPECT_TRUE(rig.tmpFiles().empty()) << c.name;
        // Every call saw the file: it is removed only after the last one.
        for (bool existed : rig.shell->fileExisted) EXPECT_TRUE(existed) << c.name;
    }
}

TEST(ShotModel, CloudCredentialsTravelWithTheRequest) {
    // Both credentials come from the settings and are sent as appKey and appSecret with the call
    // itself. The boxes in the cloud reply must reach the caller as well, and the wait below
    // relies on that.
    ModelRig rig(R"({"youdaoKey":"k1","youdaoSecret":"s1","ocrMode":"custom"})");
    rig.shell->queued["ocr.custom"].push_back(reply(R"({"text":"x","boxes":[{"t":"x","x":0,"y":0,"w":1,"h":1}]})"));
    std::vector<OCRBox> boxes;
    rig.model->recognizeText(picture(), [&](std::string, std::vector<OCRBox> b) { boxes = b; });
    zent::test::waitUntil([&] { return !boxes.empty(); });
    EXPECT_EQ(boxes.size(), 1u);
    auto params = *rig.shell->lastParams("ocr.custom");
    EXPECT_EQ(*params.get("appKey")->stringValue(), "k1");
    EXPECT_EQ(*params.get("appSecret")->stringValue(), "s1");
}

// The target depends on the text: Chinese goes to "en", anything else here, even an empty text, to
// "zh-Hans". It is chosen before the call, so a null reply for "中文" still reports "en". A refusal
// from the backend keeps its own message, while an error or unreadable reply gets the general one.
// The engine name is case sensitive: "AI" means the system translation, which fails here without
// asking the backend.
TEST(ShotModel, TranslatePicksTargetAndEngine) {
    struct Case {
        const char* settings;
        std::string text;
        std::vector<zent::test::FakeContextBackend::Answer> ai;
        TranslateResult expected;
        bool asksBackend;
    } cases[] = {
        {R"({"translateEngine":"ai"})", "你好世界", {reply(R"({"text":"Hello","target":"en","ok":true})")},
         {"Hello", "en", true, std::nullopt}, true},
        {R"({"translateEngine":"ai"})", "hello", {reply(R"({"text":"","target":"zh-Hans","ok":false,"message":"额度用完"})")},
         {"", "zh-Hans", false, std::string("额度用完")}, true},
        {R"({"translateEngine":"ai"})", "", {failure()}, {"", "zh-Hans", false, std::string("AI 翻译暂不可用")}, true},
        {R"({"translateEngine":"ai"})", "中文", {reply("null")}, {"", "en", false, std::string("AI 翻译暂不可用")}, true},
        {R"({"translateEngine":"AI"})", "hello", {},
         {"", "zh-Hans", false, std::string("系统翻译不支持英语→中文(简体),可改用「AI 模型」翻译")}, false},
    };
    for (const auto& c : cases) {
        ModelRig rig(c.settings);
        for (const auto& a : c.ai) rig.shell->queued["translate.text"].push_back(a);
        std::optional<TranslateResult> result;
        rig.model->translate(c.text, [&](TranslateResult r) { result = r; });
        zent::test::waitUntil([&] { return result.has_value(); });
        ASSERT_TRUE(result) << c.text;
        EXPECT_EQ(*result, c.expected) << c.text;
        EXPECT_EQ(rig.shell->lastParams("translate.text").has_value(), c.asksBackend) << c.text;
        if (c.asksBackend) {
            EXPECT_EQ(*rig.shell->lastParams("translate.text")->get("target")->stringValue(), c.expected.target);
        }
    }
}

// An unreadable answer clears the status that was known before instead of leaving it to look
// current, and this is announced just like a success, so views can follow the signal alone.
TEST(ShotModel, AIStatusIsDroppedWhenTheCallFails) {
    ModelRig rig;
    int announced = 0;
    QObject::connect(rig.model.get(), &ShotModel::aiStatusChanged, [&] { ++announced; });
    rig.shell->queued["translate.aiStatus"].push_back(reply(R"({"configured":true,"provider":"p1","model":"m1"})"));
    rig.model->refreshAIStatus();
    zent::test::waitUntil([&] { return announced == 1; });
    ASSERT_TRUE(rig.model->aiStatus());
    EXPECT_EQ(rig.model->aiStatus()->provider, "p1");
    rig.model->refreshAIStatus();  // the fixed answer is null, which does not read as a status
    zent::test::waitUntil([&] { return announced == 2; });
    EXPECT_FALSE(rig.model->aiStatus());
    EXPECT_EQ(announced, 2);
}

TEST(ShotModel, OcrToPadShowsThePadAtOnceAndFillsIt) {
    ModelRig rig;
    rig.shell->answers["vision.recognize"] = reply(R"({"text":"abc","lines":["abc"],"boxes":[],"codes":[]})");
    rig.model->ocrToPad(picture());
    // Checked before any events run: the reply is handled only once the wait below turns the event
    // loop, so at this point the pad must already count as busy.
    EXPECT_TRUE(rig.model->ocr().busy());
    zent::test::waitUntil([&] { return !rig.model->ocr().busy(); });
    // Exactly one window operation: the pad is opened when the request starts, and the arriving
    // text fills it without showing it a second time.
    ASSERT_EQ(rig.shell->windowOps.size(), 1u);
    EXPECT_EQ(std::get<1>(rig.shell->windowOps[0]), "ocrpad");
    EXPECT_EQ(std::get<2>(rig.shell->windowOps[0]), zent::WindowOp::show);
    EXPECT_EQ(rig.model->ocr().text(), "abc");
    EXPECT_FALSE(rig.model->ocr().busy());
}

// The setting counts only if it names an existing directory. A missing path and a plain file are
// treated like "none", so autoSave() has nowhere to write and returns nothing.
TEST(ShotModel, AutoSaveFolderFollowsTheSetting) {
    ModelRig rig;
    auto folder = rig.dataDir / "shots";
    std::filesystem::create_directories(folder);
    std::ofstream(rig.dataDir / "plain.txt") << "x";
    struct Case {
        std::string saveDir;
        std::optional<std::filesystem::path> dir;
    } cases[] = {{"none", std::nullopt}, {"", std::nullopt}, {"NONE", std::nullopt},
                 {folder.string(), folder}, {(rig.dataDir / "missing").string(), std::nullopt},
                 {(rig.dataDir / "plain.txt").string(), std::nullopt}};
    for (const auto& c : cases) {
        rig.shell->settings = saveDirSettings(c.saveDir);
        // The settings are swapped directly in the scripted shell without an event, so the model
        // has to be told to read them again.
        rig.model->readCfg();
        EXPECT_EQ(rig.model->autoSaveDir(), c.dir) << c.saveDir;
    }
    rig.shell->settings = "{}";
    rig.model->readCfg();
    EXPECT_FALSE(rig.model->autoSave(picture()));
}

TEST(ShotModel, AutoSaveWritesADatedPNGAndASecondInTheSameSecondGetsANameOfItsOwn) {
    ModelRig rig;
    auto folder = rig.dataDir / "shots";
    std::filesystem::create_directories(folder);
    rig.shell->settings = saveDirSettings(folder.string());
    rig.model->readCfg();
    // The name carries local time, so the expected value is computed through the same conversion
    // and the test passes in any time zone. In UTC the clock gives "截图 20250302_010503.png".
    QString expected = "截图 " + QDateTime::fromMSecsSinceEpoch(rig.clock.nowMs()).toString("yyyyMMdd_HHmmss") + ".png";
    EXPECT_EQ(rig.model->fileName(), expected);
    auto first = rig.model->autoSave(picture());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename().string(), expected.toStdString());
    // The clock starts on a full second, so 400 ms later it is still 01:05:03 and the plain name
    // is taken. The next two pictures must become " (2)" and " (3)"; chopped(4) cuts ".png" off to
    // build those names.
    rig.clock.advance(400);
    auto second = rig.model->autoSave(generatedImage(8, 8));
    auto third = rig.model->autoSave(generatedImage(4, 4));
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->filename().string(), (expected.chopped(4) + " (2).png").toStdString());
    EXPECT_EQ(third->filename().string(), (expected.chopped(4) + " (3).png").toStdString());
    // Reading the files back shows that the later saves did not overwrite the first: it is still
    // 40 by 20 while the second is 8 by 8.
    EXPECT_EQ(QImage(QString::fromStdString(first->string())).size(), picture().size());
    EXPECT_EQ(QImage(QString::fromStdString(second->string())).size(), QSize(8, 8));
    // Nothing but the three pictures is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 3);
    EXPECT_FALSE(ShotModel::png(QImage()));
}

TEST(ShotModel, SaveWithPanelStartsInTheFolderAndReportsTheOutcome) {
    ModelRig rig(R"({"saveDir":"/nowhere/at/all"})");
    // The made-up start value can only disappear if the picker was really called. As the
    // configured folder does not exist, the picker must be given no start folder rather than the
    // bad path.
    std::optional<std::filesystem::path> startedIn = std::filesystem::path("unset");
    std::optional<std::filesystem::path> answerWith;
    // Stands in for the file dialog and answers at once, so each outcome can be checked right
    // after saveWithPanel(). It reads `answerWith` by reference: empty means cancelled, and a new
    // value scripts the next call.
    rig.model->setSavePicker(
        [&](const QString& name, std::optional<std::filesystem::path> start, QWidget*, auto chosen) {
            EXPECT_TRUE(name.startsWith("截图 "));
            startedIn = start;
            chosen(answerWith);
        });
    ShotHUD::show("—");
    rig.model->saveWithPanel(picture());  // cancelled
    EXPECT_FALSE(startedIn);
    EXPECT_EQ(ShotHUD::text(), "—");
    answerWith = rig.dataDir / "out.png";
    rig.model->saveWithPanel(picture());
    EXPECT_EQ(ShotHUD::text(), "已保存");
    EXPECT_TRUE(std::filesystem::exists(*answerWith));
    answerWith = std::filesystem::path("/proc/forbidden/out.png");
    rig.model->saveWithPanel(picture());
    EXPECT_EQ(ShotHUD::text(), "保存失败");
}

// Each message restarts the 1400 ms. The three are shown at 0, 500 and 1000 ms, so the text must
// last until 2400. Were the earlier timers still running, the first would hide it at 1400, well
// within the 1399 ms step that ends at 2399.
TEST(ShotHUDTest, TheLastMessageStaysForOnePointFourSeconds) {
    ModelRig rig;
    ShotHUD::show("一");
    rig.timers.advance(500);
    ShotHUD::show("二");
    rig.timers.advance(500);
    ShotHUD::show("三");
    EXPECT_EQ(ShotHUD::text(), "三");
    rig.timers.advance(1399);
    EXPECT_TRUE(ShotHUD::isShown());
    rig.timers.advance(1);
    EXPECT_FALSE(ShotHUD::isShown());
}

TEST(ModuleEntry, HotkeysWindowsAndTermination) {
    zent::test::app();
    auto shell = std::make_shared<ScriptedBackend>();
    auto capture = std::make_shared<FakeCaptureService>();
    capture->hold = true;  // the pictures stay on their way, so `starting` stays up
    shell->capabilities["capture"] = capture;
    auto dir = std::filesystem::temp_directory_path() / ("shotui-module-" + std::to_string(::getpid()));
    zent::ModuleContext context("screenshot", dir, shell);
    Module module(context);
    // The card button of the same name takes no picture; only the hotkeys below reach the capture
    // service.
    module.handle(zent::ModuleAction::cardButton("take"));
    EXPECT_EQ(capture->captures, 0);
    module.handle(zent::ModuleAction::hotkey("primary"));
    EXPECT_EQ(capture->captures, 1);
    EXPECT_TRUE(module.model().capture().starting());
    EXPECT_FALSE(module.model().capture().ocrQuick());
    module.handle(zent::ModuleAction::hotkey("take"));  // ignored while the pictures are on their way
    EXPECT_EQ(capture->captures, 1);
    // Release hands over the pictures held back since the first hotkey. Hold is switched off as
    // well, so the quickOcr capture further down gets its pictures immediately.
    capture->hold = false;
    capture->release();
    EXPECT_TRUE(module.model().capture().active());
    // Termination ends the running capture but leaves the module usable, as the next hotkey starts
    // a new one. It is called again at the end with that capture begun.
    module.willTerminate();
    EXPECT_FALSE(module.model().capture().active());
    module.handle(zent::ModuleAction::hotkey("quickOcr"));
    EXPECT_TRUE(module.model().capture().ocrQuick());
    module.handle(zent::ModuleAction::hotkey("other"));
    // The caller owns the returned widget. Being declared after the module, it is destroyed before
    // it, so the pad never outlives the model behind it.
    std::unique_ptr<QWidget> pad(module.makeWindowContent("ocrpad"));
    EXPECT_NE(pad, nullptr);
    EXPECT_EQ(module.makeWindowContent("float"), nullptr);
    EXPECT_EQ(module.makeCard(), nullptr);
    module.willTerminate();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace screenshot::test
