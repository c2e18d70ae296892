/*
 * Tests the model between the views and the backend, with a scripted shell in place of the real
 * one. A test sets the shell's answers or holds its calls, acts on the model or delivers an event,
 * calls settle() to let the answers through, and then checks the model's values, its signals and
 * the calls the shell recorded. Signal spies are attached after the rig is built, so they count
 * only what the test itself causes. Delays go through a fake that records the wait and runs it
 * when fired. The last test goes through the Module instead of the model.
 */
#include "LanTestKit.h"
#include "Module.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <filesystem>

namespace lanshare {
namespace {

using namespace test;
using zent::JSONValue;

// Lets patches be compared as values, so that spacing in the sent text does not matter.
JSONValue json(const std::string& text) {
    return JSONValue::parse(text);
}

TEST(LanModelTest, ShowsTheStoppedValueUntilTheStatusAnswersThenTheBackendsState) {
    zent::test::app();
    auto shell = std::make_shared<ScriptedShell>();
    // Set before the model is made, because the model asks for the status by itself and the answer
    // must not arrive before the first checks. That is why this test builds its parts by hand.
    shell->hold = true;
    zent::ModuleContext context("lanshare", "/tmp", shell);
    FakeDelay delays;
    LanModel model(context, delays.delay());
    // Lets the request go out; its answer is still held, so the model must show the stopped value
    // and not count as busy.
    ModelRig::settle();
    EXPECT_EQ(model.info(), LanInfo::stopped());
    EXPECT_FALSE(model.busy());
    EXPECT_TRUE(model.logs().empty());
    ASSERT_EQ(shell->methods(), std::vector<std::string>{"lan.status"});

    // Attached only now, so the count covers just the change from stopped to running.
    QSignalSpy changed(&model, &LanModel::infoChanged);
    shell->releaseFirst(infoAnswer(runningInfo()));
    ModelRig::settle();
    EXPECT_EQ(model.info(), runningInfo());
    EXPECT_EQ(changed.count(), 1);
}

TEST(LanModelTest, ReloadsTheStateOnItsThreeEventsAndTheSettingsOnSettingsChanged) {
    ModelRig rig;
    // The rig's model has already asked once by itself, so the test counts from here.
    int before = rig.shell->count("lan.status");
    for (const char* event : {"changed", "up", "wake"}) EXPECT_EQ(rig.shell->deliver(std::string("lanshare/") + event, "null"), 1) << event;
    rig.settle();
    // Each event leads to a request of its own; three in a row are not merged into one.
    EXPECT_EQ(rig.shell->count("lan.status"), before + 3);

    QSignalSpy cfg(rig.model.get(), &LanModel::cfgChanged);
    rig.shell->settings = R"({"port":9100})";
    rig.shell->deliver("lanshare/settingsChanged", "null");
    EXPECT_EQ(cfg.count(), 1);
    EXPECT_EQ(rig.model->cfg().port, 9100);
    EXPECT_EQ(rig.shell->count("lan.status"), before + 3);  // settings alone ask the backend nothing
}

TEST(LanModelTest, EventsAfterTheModelIsGoneDoNothing) {
    ModelRig rig;
    // The shell lives on after the model, so an event delivered now must not reach the destroyed
    // object.
    rig.model.reset();
    int calls = static_cast<int>(rig.shell->calls.size());
    rig.shell->deliver("lanshare/changed", "null");
    rig.shell->deliver("lanshare/settingsChanged", "null");
    rig.settle();
    EXPECT_EQ(static_cast<int>(rig.shell->calls.size()), calls);
}

TEST(LanModelTest, ReadsTheSettingsOnlyWhenEveryPresentKeyHasItsType) {
    // The expected fields stand in the order port, portRandom, dir, upload, uploadMaxMB, pin,
    // autoStopMin, and {} leaves them all unset. One key of a wrong type drops the whole record:
    // with portRandom "yes" the valid port 9000 is lost too. 9000.0 counts as a whole number and
    // 9000.5 does not, null reads as an absent key, and an unknown key such as theme is ignored.
    struct Case {
        const char* stored;
        LanCfgUI expected;
    } cases[] = {
        {R"({"port":9000})", {9000, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"port":9000.0,"portRandom":true,"dir":"/srv/共享","theme":"x"})",
         {9000, true, "/srv/共享", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"port":null,"dir":""})", {std::nullopt, std::nullopt, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"upload":true,"uploadMaxMB":500,"pin":"2468","autoStopMin":15})",
         {std::nullopt, std::nullopt, std::nullopt, true, 500, "2468", 15}},
        {R"({"upload":"yes"})", {}},
        {R"({"port":"9000"})", {}},
        {R"({"port":9000,"portRandom":"yes"})", {}},
        {R"({"port":9000.5})", {}},
        {R"([])", {}},
    };
    for (const Case& c : cases) {
        ModelRig rig(LanInfo::stopped(), c.stored);
        EXPECT_EQ(rig.model->cfg(), c.expected) << c.stored;
    }
    // The defaults come from the getters, so in the record itself an unset port stays distinct
    // from a stored 8787.
    LanCfgUI none;
    EXPECT_EQ(none.portOrDefault(), 8787);
    EXPECT_FALSE(none.randomPort());
    EXPECT_FALSE(none.customDir());
}

TEST(LanModelTest, AnEqualStateNotifiesNobody) {
    ModelRig rig(runningInfo());
    QSignalSpy changed(rig.model.get(), &LanModel::infoChanged);
    // A fresh answer with equal contents: the request is made and answered, but the model compares
    // before it signals.
    rig.shell->answers["lan.status"] = infoAnswer(runningInfo());
    rig.model->load();
    rig.settle();
    EXPECT_EQ(changed.count(), 0);
    // The error is part of the state: the same stopped value with an error is a change.
    rig.shell->answers["lan.status"] = infoAnswer(failedStart());
    rig.model->load();
    rig.settle();
    EXPECT_EQ(changed.count(), 1);
}

TEST(LanModelTest, ToggleIsBusyUntilItsAnswerAndTakesAnyStateTheBackendGives) {
    // The model starts out stopped, so for the answers that fail or do not read as a state the
    // expected value means that nothing changed.
    struct Case {
        bool on;
        Answer answer;
        LanInfo expected;
    } cases[] = {
        {true, infoAnswer(runningInfo()), runningInfo()},
        {true, infoAnswer(failedStart()), failedStart()},  // a start refused by the backend is still an answer
        {true, failure(), LanInfo::stopped()},
        {true, reply("null"), LanInfo::stopped()},
        {true, reply(R"({"running":true})"), LanInfo::stopped()},  // does not read as a state
        {false, infoAnswer(LanInfo::stopped()), LanInfo::stopped()},
    };
    for (const Case& c : cases) {
        ModelRig rig;
        QSignalSpy busy(rig.model.get(), &LanModel::busyChanged);
        rig.shell->hold = true;
        rig.model->toggle(c.on);
        // Checked before settle(): busy is set inside the call itself, so a view can block a
        // second click at once.
        EXPECT_TRUE(rig.model->busy());
        rig.settle();
        ASSERT_EQ(rig.shell->held.size(), 1u);
        EXPECT_EQ(rig.shell->held[0].first, c.on ? "lan.start" : "lan.stop");
        EXPECT_TRUE(rig.model->busy());
        rig.shell->releaseFirst(c.answer);
        rig.settle();
        EXPECT_FALSE(rig.model->busy());
        // One signal when the call starts and one when its answer comes, also when that answer is
        // a failure.
        EXPECT_EQ(busy.count(), 2);
        EXPECT_EQ(rig.model->info(), c.expected);
    }
}

TEST(LanModelTest, OverlappingTogglesEndBusyWithTheFirstAndKeepTheLaterAnswer) {
    ModelRig rig;
    rig.shell->hold = true;
    rig.model->toggle(true);
    // Sent while the first is still open; the model does not refuse it, so two requests wait in
    // the shell.
    rig.model->toggle(true);
    rig.settle();
    rig.shell->releaseFirst(infoAnswer(runningInfo("http://192.168.1.20:8787")));
    rig.settle();
    // The first answer ends busy although the second request is still held. The answer to that one
    // is taken all the same, which moves the port from 8787 to 9000.
    EXPECT_FALSE(rig.model->busy());
    rig.shell->releaseFirst(infoAnswer(runningInfo("http://192.168.1.20:9000", 9000)));
    rig.settle();
    EXPECT_EQ(rig.model->info().port, 9000);
}

// A settings record with one field set.
template <class T>
LanCfgUI only(std::optional<T> LanCfgUI::*field, std::type_identity_t<T> value) {
    // T is deduced from the field alone, since type_identity_t keeps the value out of deduction.
    // Without that, "2468" would be deduced as a character pointer and clash with the field's
    // std::string.
    LanCfgUI change;
    change.*field = std::move(value);
    return change;
}

TEST(LanModelTest, APatchCarriesOneKeyAndRestartsSharingOnlyWhileItRuns) {
    struct Case {
        LanCfgUI change;
        const char* sent;
    } cases[] = {
        {only(&LanCfgUI::portRandom, true), R"({"portRandom":true})"},
        {only(&LanCfgUI::port, 9000), R"({"port":9000})"},
        {only(&LanCfgUI::dir, ""), R"({"dir":""})"},
        {only(&LanCfgUI::upload, true), R"({"upload":true})"},
        {only(&LanCfgUI::pin, "2468"), R"({"pin":"2468"})"},
    };
    for (const Case& c : cases) {
        // Each change is tried with sharing stopped and with sharing running, as only the second
        // may lead to a restart.
        for (bool running : {false, true}) {
            ModelRig rig(running ? runningInfo() : LanInfo::stopped());
            int calls = static_cast<int>(rig.shell->calls.size());
            QSignalSpy cfg(rig.model.get(), &LanModel::cfgChanged);
            rig.model->patch(c.change);
            ASSERT_EQ(rig.shell->patches.size(), 1u);
            EXPECT_EQ(json(rig.shell->patches[0]), json(c.sent));
            EXPECT_EQ(cfg.count(), 1);  // read back at once
            EXPECT_EQ(static_cast<int>(rig.shell->calls.size()), calls);  // nothing before the wait
            // Stopped sharing picks up the new settings at its next start, so no wait is queued.
            if (!running) {
                EXPECT_TRUE(rig.delays.waits().empty());
                continue;
            }
            ASSERT_EQ(rig.delays.waits().size(), 1u);
            EXPECT_EQ(rig.delays.waits()[0], std::chrono::milliseconds(200));
            // Has to be in place before the wait is fired, because firing it sends the request.
            rig.shell->answers["lan.start"] = infoAnswer(runningInfo());
            rig.delays.fireFirst();
            rig.settle();
            // The restart ends in lan.start; only the last call is checked here.
            EXPECT_EQ(rig.shell->methods().back(), "lan.start");
        }
    }
}

TEST(LanModelTest, ARefusedPatchLeavesTheStoredSettingsShown) {
    ModelRig rig(LanInfo::stopped(), R"({"port":9000})");
    rig.shell->refusePatches = true;
    QSignalSpy cfg(rig.model.get(), &LanModel::cfgChanged);
    LanCfgUI change;
    change.port = 9100;
    rig.model->patch(change);
    // The signal comes even though the stored value did not change, which gives a view still
    // showing 9100 the chance to go back to 9000.
    EXPECT_EQ(cfg.count(), 1);
    EXPECT_EQ(rig.model->cfg().port, 9000);
}

TEST(LanModelTest, PickDirPatchesTheChosenFolderAndNothingWhenCancelled) {
    {
        // No folder is set in the shell, which stands for a cancelled dialog: the prompt was
        // shown, but there is neither a patch nor a restart.
        ModelRig rig(runningInfo());
        rig.model->pickDir();
        rig.settle();
        EXPECT_EQ(rig.shell->prompts, std::vector<QString>{QStringLiteral("设为共享目录")});
        EXPECT_TRUE(rig.shell->patches.empty());
        EXPECT_TRUE(rig.delays.waits().empty());
    }
    {
        ModelRig rig(runningInfo());
        // The space and the non-ASCII characters show that the patch carries the plain local path
        // and not the percent-encoded form of the URL.
        rig.shell->picked = QUrl::fromLocalFile("/home/u/照片 2024");
        rig.model->pickDir();
        rig.settle();
        ASSERT_EQ(rig.shell->patches.size(), 1u);
        EXPECT_EQ(json(rig.shell->patches[0]), json(R"({"dir":"/home/u/照片 2024"})"));
        EXPECT_EQ(rig.model->cfg().dir, "/home/u/照片 2024");
        EXPECT_EQ(rig.delays.waits().size(), 1u);
    }
}

TEST(LanModelTest, TheLogIsShownNewestFirstAndKeptWhenItCannotBeRead) {
    ModelRig rig;
    // The backend lists the oldest entry first and the model turns the list round, so 10:00:02
    // ends up at index 0.
    rig.shell->answers["lan.logs"] = reply(R"([{"time":"10:00:00","ip":"192.168.1.5","path":"首页","kind":"访问"},
        {"time":"10:00:01","ip":"192.168.1.5","path":"a.txt","kind":"下载"},
        {"time":"10:00:02","ip":"192.168.1.6","path":"首页","kind":"访问"}])");
    rig.model->loadLogs();
    rig.settle();
    ASSERT_EQ(rig.model->logs().size(), 3u);
    EXPECT_EQ(rig.model->logs()[0].time, "10:00:02");
    EXPECT_EQ(rig.model->logs()[2].time, "10:00:00");

    QSignalSpy changed(rig.model.get(), &LanModel::logsChanged);
    // The last of these is a list whose entry has no kind. One unreadable entry rejects the whole
    // answer, and the three entries from before stay without a signal.
    for (Answer bad : {failure(), reply("null"), reply(R"([{"time":"10:00:03","ip":"?","path":"首页"}])")}) {
        rig.shell->answers["lan.logs"] = bad;
        rig.model->loadLogs();
        rig.settle();
        EXPECT_EQ(rig.model->logs().size(), 3u);
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST(LanModelTest, ClearingTheLogEmptiesItEvenWhenTheBackendIsDown) {
    ModelRig rig;
    rig.shell->answers["lan.logs"] = reply(R"([{"time":"10:00:00","ip":"1.2.3.4","path":"首页","kind":"访问"}])");
    rig.model->loadLogs();
    rig.settle();
    ASSERT_EQ(rig.model->logs().size(), 1u);
    // The request is still sent, but the local list is emptied whatever comes back.
    rig.shell->answers["lan.clearLogs"] = failure();
    rig.model->clearLogs();
    rig.settle();
    EXPECT_EQ(rig.shell->count("lan.clearLogs"), 1);
    EXPECT_TRUE(rig.model->logs().empty());
}

TEST(LanModelTest, OpenDirMakesTheFolderAndOpensItOrDoesNothingWithoutAnAnswer) {
    QTemporaryDir root;
    // Neither of the two levels exists yet, so the model has to create the parent as well.
    std::string folder = root.path().toStdString() + "/文件共享/子目录";
    ModelRig rig;
    // Written through JSONValue so that the path becomes a quoted and escaped JSON string.
    rig.shell->answers["lan.shareDir"] = reply(JSONValue(folder).compactString());
    rig.model->openDir();
    rig.settle();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_EQ(rig.shell->opened.size(), 1u);
    EXPECT_EQ(rig.shell->opened[0], QUrl::fromLocalFile(QString::fromStdString(folder)));

    // Without a path nothing may be opened, so the count below stays at the one from before.
    for (Answer bad : {failure(), reply("null")}) {
        rig.shell->answers["lan.shareDir"] = bad;
        rig.model->openDir();
        rig.settle();
    }
    EXPECT_EQ(rig.shell->opened.size(), 1u);
}

TEST(LanModelTest, OnlyTheCardButtonOpenDirReachesTheModule) {
    zent::test::app();
    auto shell = std::make_shared<ScriptedShell>();
    zent::ModuleContext context("lanshare", "/tmp", shell);
    FakeDelay delays;
    Module module(context, delays.delay());
    ModelRig::settle();
    // The right name from a hotkey and a wrong name from a card button: both the kind of action
    // and its name have to match.
    module.handle(zent::ModuleAction::hotkey("openDir"));
    module.handle(zent::ModuleAction::cardButton("open"));
    ModelRig::settle();
    EXPECT_EQ(shell->count("lan.shareDir"), 0);
    module.handle(zent::ModuleAction::cardButton("openDir"));
    ModelRig::settle();
    EXPECT_EQ(shell->count("lan.shareDir"), 1);
    // The module offers no widget and no content for this window, which it says with a null
    // pointer.
    EXPECT_EQ(module.makeWidget(), nullptr);
    EXPECT_EQ(module.makeWindowContent("main"), nullptr);
}

}  // namespace
}  // namespace lanshare
