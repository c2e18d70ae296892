/*
 * Drives the model, the note links and the module against a scripted shell that records calls,
 * toasts, patches and window operations and gives prepared answers. A test usually sets an answer,
 * acts on the model, lets the rig settle so that pending replies arrive, and then compares both
 * what was sent and what the model now holds. Where settle() is left out, the effect is expected
 * at once.
 */
#include "Module.h"
#include "NoteLinks.h"
#include "ShelfTestKit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace shelf {
namespace {

using namespace test;
using zent::JSONValue;

// Parsing both sides makes the comparisons about values and not about spacing in the text.
JSONValue json(const std::string& text) {
    return JSONValue::parse(text);
}

TEST(ShelfModelTest, StartsByReadingSettingsListingTheShelfAndAskingForTheNoteModule) {
    ModelRig rig(threeItems(), R"({"clearMode":"record"})");
    EXPECT_EQ(rig.model->items(), threeItems());
    EXPECT_EQ(rig.model->cfg().clearMode, "record");
    EXPECT_TRUE(rig.model->noteAvailable());
    EXPECT_FALSE(rig.model->collapsed());
    EXPECT_FALSE(rig.model->confirmClear());
    EXPECT_EQ(rig.model->expandedHeight(), 340);
    EXPECT_EQ(rig.shell->count("shelf.list"), 1);
    // The list call carries no parameters at all, which is different from an empty object.
    EXPECT_EQ(rig.shell->lastParams("shelf.list"), std::nullopt);
}

TEST(ShelfModelTest, FollowsTheShellsEvents) {
    ModelRig rig;
    // Each of the three events must cause one more listing; with the one made at construction that
    // gives the 4 expected below.
    for (const char* event : {"up", "windowShown", "wake"}) rig.shell->deliver(std::string("shelf/") + event, "\"shelf\"");
    rig.settle();
    EXPECT_EQ(rig.shell->count("shelf.list"), 4);

    // The shell's answer changes first and the event follows, which shows that the model asks
    // again and does not derive the state from the event. Both modulesChanged and windowShown must
    // trigger the question.
    rig.shell->noteModule = false;
    rig.shell->deliver("shelf/modulesChanged", "null");
    EXPECT_FALSE(rig.model->noteAvailable());
    rig.shell->noteModule = true;
    rig.shell->deliver("shelf/windowShown", "\"shelf\"");
    EXPECT_TRUE(rig.model->noteAvailable());

    rig.shell->settings = R"({"autoOpen":true})";
    rig.shell->deliver("shelf/settingsChanged", "null");
    EXPECT_TRUE(rig.model->cfg().opensAtStart());

    rig.model.reset();  // handlers hold the model weakly
    // Taken after the model is gone, so any later difference could only come from a handler that
    // still acted for it.
    int calls = static_cast<int>(rig.shell->calls.size());
    rig.shell->deliver("shelf/up", "null");
    rig.shell->deliver("shelf/modulesChanged", "null");
    rig.settle();
    EXPECT_EQ(static_cast<int>(rig.shell->calls.size()), calls);
}

// One value of the wrong type voids the whole settings object: with autoOpen as "yes", the valid
// clearMode "record" is lost too. A string of the right type is kept even if it is no known mode,
// as "Delete" shows.
TEST(ShelfModelTest, SettingsOfTheWrongTypeReadAsNone) {
    struct Case {
        const char* stored;
        ShelfCfg expected;
    } cases[] = {
        {R"({"autoOpen":true,"clearMode":"delete"})", {true, "delete"}},
        {R"({"clearMode":"Delete"})", {std::nullopt, "Delete"}},
        {R"({"autoOpen":"yes","clearMode":"record"})", {}},
        {R"({"clearMode":3})", {}},
        {R"({"autoOpen":null})", {}},
    };
    for (const Case& c : cases) {
        ModelRig rig({}, c.stored);
        EXPECT_EQ(rig.model->cfg(), c.expected) << c.stored;
    }
}

TEST(ShelfModelTest, AFailedOrNullListKeepsTheTilesAndAnEqualListNotifiesNobody) {
    ModelRig rig(threeItems());
    QSignalSpy changed(rig.model.get(), &ShelfModel::itemsChanged);
    // Four answers that must change nothing: an error, null, an item lacking its other fields, and
    // a list equal to the present one. The last is taken but compares equal, so it sends no signal
    // either.
    for (Answer answer : {failure(), reply("null"), reply(R"([{"id":"x"}])"), listAnswer(threeItems())}) {
        rig.shell->answers["shelf.list"] = answer;
        rig.model->refresh();
        rig.settle();
        EXPECT_EQ(rig.model->items(), threeItems());
    }
    EXPECT_EQ(changed.count(), 0);
    // A difference in a single field of a single item is enough to count as a change, and it is
    // announced once.
    std::vector<ShelfItem> changedSize = threeItems();
    changedSize[2].size = 13;
    rig.shell->answers["shelf.list"] = listAnswer(changedSize);
    rig.model->refresh();
    rig.settle();
    EXPECT_EQ(changed.count(), 1);
}

TEST(ShelfModelTest, AddSendsTheFileURLsOfOneDropInOneCall) {
    ModelRig rig;
    // Of the five URLs the web and mail addresses fall away; the three file URLs remain in drop
    // order, with the space and the Chinese name as plain path text.
    rig.model->add({QUrl("https://example.com/a"), QUrl::fromLocalFile("/home/u/b c.txt"), QUrl("mailto:x@y.z"),
                    QUrl::fromLocalFile("/home/u/报告.pdf"), QUrl::fromLocalFile("/home/u/b c.txt")});
    rig.settle();
    ASSERT_EQ(rig.shell->count("shelf.add"), 1);
    // Repeats are the backend's to skip.
    EXPECT_EQ(*rig.shell->lastParams("shelf.add"), json(R"({"paths":["/home/u/b c.txt","/home/u/报告.pdf","/home/u/b c.txt"]})"));

    // A drop without file URLs, or without any URL, sends no call, so the count stays at the 1
    // from above.
    rig.model->add({QUrl("https://example.com/a")});
    rig.model->add({});
    rig.settle();
    EXPECT_EQ(rig.shell->count("shelf.add"), 1);
}

TEST(ShelfModelTest, ARefusedDropIsToldInTheBackendsWordsAndKeepsTheTiles) {
    ModelRig rig(threeItems());
    // The backend's message must reach the toast unchanged, with no prefix added.
    rig.shell->answers["shelf.add"] = zent::test::failure("只能加入文件、文件夹或链接:/dev/null", -32602);
    rig.model->add({QUrl::fromLocalFile("/dev/null")});
    rig.settle();
    EXPECT_EQ(rig.shell->toasts, std::vector<QString>{QStringLiteral("只能加入文件、文件夹或链接:/dev/null")});
    EXPECT_EQ(rig.model->items(), threeItems());

    rig.shell->answers["shelf.add"] = listAnswer(threeItems());
    rig.model->add({QUrl::fromLocalFile("/tmp/x")});
    rig.settle();
    EXPECT_EQ(rig.shell->toasts.size(), 1u);  // an accepted drop says nothing
}

// Each change is run twice on the same model. The first answer holds one new item, which must
// replace all three old ones; the second is a failure, which must leave that item in place.
TEST(ShelfModelTest, TheReplyOfEachChangeReplacesTheItems) {
    struct Case {
        std::function<void(ShelfModel&)> act;
        const char* method;
        const char* params;
    } cases[] = {
        {[](ShelfModel& m) { m.add({QUrl::fromLocalFile("/tmp/x")}); }, "shelf.add", R"({"paths":["/tmp/x"]})"},
        {[](ShelfModel& m) { m.remove("2_1"); }, "shelf.remove", R"({"id":"2_1"})"},
        {[](ShelfModel& m) { m.clear("record"); }, "shelf.clear", R"({"mode":"record"})"},
        {[](ShelfModel& m) { m.clear("delete"); }, "shelf.clear", R"({"mode":"delete"})"},
    };
    for (const Case& c : cases) {
        ModelRig rig(threeItems());
        // Differs from the starting items, so the comparison can succeed only if the reply was
        // really taken over.
        std::vector<ShelfItem> reply{item("9_1", "/tmp/x")};
        rig.shell->answers[c.method] = listAnswer(reply);
        c.act(*rig.model);
        rig.settle();
        EXPECT_EQ(*rig.shell->lastParams(c.method), json(c.params)) << c.method;
        EXPECT_EQ(rig.model->items(), reply) << c.method;

        rig.shell->answers[c.method] = failure();
        c.act(*rig.model);
        rig.settle();
        EXPECT_EQ(rig.model->items(), reply) << c.method;
    }
}

// Only the exact strings "record" and "delete" clear without asking. "ask", no value, the wrongly
// capitalised "Delete" and a number all lead to the confirmation bar.
TEST(ShelfModelTest, TheClearButtonFollowsTheClearMode) {
    struct Case {
        const char* stored;
        const char* sent;  // none: the bar toggles
    } cases[] = {
        {R"({"clearMode":"delete"})", R"({"mode":"delete"})"},
        {R"({"clearMode":"record"})", R"({"mode":"record"})"},
        {R"({"clearMode":"ask"})", nullptr},
        {"{}", nullptr},
        {R"({"clearMode":"Delete"})", nullptr},
        {R"({"clearMode":7})", nullptr},
    };
    for (const Case& c : cases) {
        ModelRig rig(threeItems(), c.stored);
        rig.model->clearTapped();
        rig.settle();
        if (c.sent) {
            EXPECT_EQ(*rig.shell->lastParams("shelf.clear"), json(c.sent)) << c.stored;
            EXPECT_FALSE(rig.model->confirmClear());
            continue;
        }
        // The first tap opens the bar and the second closes it, and neither may send a clear call.
        EXPECT_TRUE(rig.model->confirmClear()) << c.stored;
        rig.model->clearTapped();
        EXPECT_FALSE(rig.model->confirmClear()) << c.stored;
        EXPECT_EQ(rig.shell->count("shelf.clear"), 0) << c.stored;
    }
}

TEST(ShelfModelTest, ClearingHidesTheConfirmationAtOnce) {
    ModelRig rig(threeItems());
    rig.model->clearTapped();
    ASSERT_TRUE(rig.model->confirmClear());
    // The reply is held back and settle() is not called, so the bar must vanish when the request
    // goes out and not when it is answered.
    rig.shell->hold = true;
    rig.model->clear("delete");
    EXPECT_FALSE(rig.model->confirmClear());
}

// The label and the target follow different rules. In the label, square brackets become round
// ones, since they would break the link text. In the target, brackets, round brackets, spaces,
// percent signs, hashes and question marks are percent-encoded, because a bare closing bracket
// could end the link early: "f(1)" becomes "f%281%29". A folder's target ends in a slash.
TEST(ShelfModelTest, NoteLinksKeepTheLinkWhole) {
    struct Case {
        ShelfItem item;
        const char* line;
    } cases[] = {
        {item("1", "/home/u/a.txt"), "- [a.txt](file:///home/u/a.txt)"},
        {item("1", "/home/u/[草稿] v2.md"), "- [(草稿) v2.md](file:///home/u/%5B%E8%8D%89%E7%A8%BF%5D%20v2.md)"},
        {item("1", "/home/u/f(1)/x (copy).txt"), "- [x (copy).txt](file:///home/u/f%281%29/x%20%28copy%29.txt)"},
        {item("1", "/home/u/项目", 0, true), "- [项目](file:///home/u/%E9%A1%B9%E7%9B%AE/)"},
        {item("1", "/home/u/50%#?.txt"), "- [50%#?.txt](file:///home/u/50%25%23%3F.txt)"},
    };
    for (const Case& c : cases) EXPECT_EQ(NoteLinks::line(c.item), c.line) << c.item.path;
    // Lines are joined by single line breaks, with none after the last.
    EXPECT_EQ(NoteLinks::text({item("1", "/a"), item("2", "/b")}), "- [a](file:///a)\n- [b](file:///b)");
}

TEST(ShelfModelTest, SendToNoteCallsTheNoteServiceOnlyWhenItCanAndToastsAFailure) {
    {
        // Two reasons not to call the service: the first rig has items but no note module, the
        // second has the module but an empty list.
        ModelRig rig(threeItems(), "{}", false);
        rig.model->sendToNote(threeItems());
        ModelRig available(threeItems());
        available.model->sendToNote({});
        rig.settle();
        EXPECT_TRUE(rig.shell->services.empty());
        EXPECT_TRUE(available.shell->services.empty());
    }
    ModelRig rig(threeItems());
    rig.shell->answers["note.createFromText"] = reply(R"({"ok":true})");
    rig.model->sendToNote({item("1", "/a"), item("2", "/b")});
    rig.settle();
    // Two items make one service call with one text, not a call for each item.
    ASSERT_EQ(rig.shell->services.size(), 1u);
    EXPECT_EQ(rig.shell->services[0].module, "note");
    EXPECT_EQ(rig.shell->services[0].method, "note.createFromText");
    EXPECT_EQ(rig.shell->services[0].caller, "shelf");
    EXPECT_EQ(json(*rig.shell->services[0].params),
              json(R"x({"text":"- [a](file:///a)\n- [b](file:///b)","source":"暂存柜"})x"));
    EXPECT_TRUE(rig.shell->toasts.empty());

    // Here the toast does get a prefix before the service's message, and the items stay on the
    // shelf.
    rig.shell->answers["note.createFromText"] = failure("笔记模块未运行");
    rig.model->sendToNote(threeItems());
    rig.settle();
    EXPECT_EQ(rig.shell->toasts, std::vector<QString>{QStringLiteral("记到笔记失败:笔记模块未运行")});
    EXPECT_EQ(rig.model->items(), threeItems());
}

// Collapsing at 150 stores the minimum of 200. The 38 passed when expanding is the strip's own
// height and must not be remembered, so the window returns to 200. Collapsing at 420 is above the
// minimum and comes back as 420. The four recorded sizes are thus 38, 200, 38 and 420, all 240
// wide.
TEST(ShelfModelTest, CollapsingRemembersAtLeast200AndExpandingRestoresIt) {
    ModelRig rig;
    rig.model->toggleCollapse(150);
    EXPECT_TRUE(rig.model->collapsed());
    EXPECT_EQ(rig.model->expandedHeight(), 200);
    rig.model->toggleCollapse(38);
    EXPECT_FALSE(rig.model->collapsed());
    rig.model->toggleCollapse(420);
    rig.model->toggleCollapse(38);
    EXPECT_EQ(rig.shell->shelfSizes(), (std::vector<QSizeF>{{240, 38}, {240, 200}, {240, 38}, {240, 420}}));
}

TEST(ShelfModelTest, APatchCarriesOneKeyAndARefusedOneShowsTheStoredValue) {
    ModelRig rig({}, R"({"clearMode":"record"})");
    ShelfCfg change;
    change.autoOpen = true;
    rig.model->patch(change);
    // The stored clearMode must not appear in the patch, although the model knows it.
    EXPECT_EQ(json(rig.shell->patches.back()), json(R"({"autoOpen":true})"));
    EXPECT_TRUE(rig.model->cfg().opensAtStart());

    rig.shell->refusePatches = true;
    QSignalSpy cfg(rig.model.get(), &ShelfModel::cfgChanged);
    ShelfCfg mode;
    mode.clearMode = "delete";
    rig.model->patch(mode);
    // The settings are read back even after a refusal, and the signal follows although nothing
    // changed; the settings page relies on it to put its control back.
    EXPECT_EQ(cfg.count(), 1);
    EXPECT_EQ(rig.model->cfg().clearMode, "record");
}

TEST(ShelfModelTest, TheWindowOpensAtStartOnlyWhenAskedAndTheHotkeyTogglesIt) {
    for (const char* stored : {"{}", R"({"autoOpen":false})", R"({"autoOpen":true})"}) {
        zent::test::app();
        auto shell = std::make_shared<ScriptedShell>();
        shell->settings = stored;
        zent::ModuleContext context("shelf", "/tmp", shell);
        // Stands in for the timer, so the test can inspect the requested wait and fire it without
        // waiting.
        FakeDelay delays;
        Module module(context, delays.delay());
        // Only the third stored text contains "true", so a search of the text tells the opening
        // case apart; a missing autoOpen counts as off.
        bool opens = std::string(stored).find("true") != std::string::npos;
        ASSERT_EQ(delays.waits().size(), opens ? 1u : 0u) << stored;
        // Even with autoOpen on, nothing opens during construction; the show request comes only
        // when the delay fires.
        EXPECT_TRUE(shell->windowOps.empty());
        if (opens) {
            EXPECT_EQ(delays.waits()[0], std::chrono::milliseconds(1000));
            delays.fireFirst();
            ASSERT_EQ(shell->windowOps.size(), 1u);
            EXPECT_EQ(shell->windowOps[0], std::make_tuple(std::string("shelf"), std::string("shelf"), zent::WindowOp::show));
        }
        shell->windowOps.clear();
        // Neither the right word from a card button nor the wrong word from a hotkey may act; only
        // the hotkey "toggle" does.
        module.handle(zent::ModuleAction::cardButton("toggle"));
        module.handle(zent::ModuleAction::hotkey("show"));
        EXPECT_TRUE(shell->windowOps.empty());
        module.handle(zent::ModuleAction::hotkey("toggle"));
        ASSERT_EQ(shell->windowOps.size(), 1u);
        EXPECT_EQ(std::get<2>(shell->windowOps[0]), zent::WindowOp::toggle);
        // The module offers no card, and a window name it does not know gives no content.
        EXPECT_EQ(module.makeCard(), nullptr);
        EXPECT_EQ(module.makeWindowContent("main"), nullptr);
    }
}

}  // namespace
}  // namespace shelf
