/*
 * Drives the model through a scripted shell and hand-advanced timers, so each request, answer and
 * poll can be counted. The first tests cover when a snapshot is loaded, the middle ones how
 * answers replace it and what is announced, the last ones the flash, teardown and the module
 * around the model. Requests are recorded when made, but answers arrive later, so a test settles
 * the rig before it looks at the resulting snapshot.
 */
#include "PomoTestKit.h"

#include "Module.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace pomodoro {
namespace {

using test::ModelRig;
using zent::WindowOp;

TEST(PomoModelTest, LoadsAtOnceThenOnEveryEventAndEveryThirtySecondsWhileShown) {
    ModelRig rig;
    QWidget view;
    rig.model->watch(&view);
    // The one call comes from building the rig; watching a view that isn't shown adds none.
    ASSERT_EQ(rig.shell->calls.size(), 1u);
    EXPECT_EQ(rig.shell->calls[0].method, "pomo.snapshot");
    EXPECT_FALSE(rig.shell->calls[0].params.has_value());
    ASSERT_TRUE(rig.model->snap().has_value());

    for (const char* event : {"changed", "up", "wake"}) {
        int before = rig.shell->count("pomo.snapshot");
        EXPECT_EQ(rig.shell->deliver(std::string("pomodoro/") + event, "null"), 1) << event;
        rig.settle();
        EXPECT_EQ(rig.shell->count("pomo.snapshot"), before + 1) << event;
    }
    // A payload of any shape is ignored.
    rig.shell->deliver("pomodoro/changed", R"({"kind":"x"})");
    // One load at construction, three from the loop and this one make five.
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 5);

    view.show();
    // Showing the view loads at once, making six. The poll then adds the seventh at 30 s and two
    // more by 90 s.
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 6);
    rig.timers.advance(29'999);
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 6);
    rig.timers.advance(1);
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 7);
    rig.timers.advance(60'000);
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 9);
}

TEST(PomoModelTest, NoPollWhileNoViewIsShownAndAFreshSnapshotWhenOneAppears) {
    ModelRig rig;
    // Declared before its children, so they are destroyed first and detach from it. In the other
    // order the window would delete widgets that live on the stack.
    auto window = std::make_unique<QWidget>();
    QWidget first(window.get());
    QWidget second(window.get());
    rig.model->watch(&first);
    rig.model->watch(&second);
    rig.timers.advance(600'000);  // made but never shown
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 1);

    window->show();  // both views appear with their window: one refresh, one timer
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 2);
    rig.timers.advance(30'000);
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 3);

    // An explicitly hidden child stays hidden when its window is shown again, so from here on only
    // the second view keeps the poll going.
    first.hide();  // one view still shows the snapshot
    rig.timers.advance(30'000);
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 4);

    window->hide();
    rig.timers.advance(600'000);
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 4);

    window->show();
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 5);
    rig.timers.advance(30'000);
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 6);
}

TEST(PomoModelTest, SnapIsAbsentUntilTheFirstGoodAnswerAndThenOnlyReplaced) {
    ModelRig rig(std::nullopt);  // the backend answers null
    EXPECT_FALSE(rig.model->snap().has_value());
    // A failed answer, like the null before it, leaves the snapshot absent instead of filling in a
    // default.
    rig.shell->queued["pomo.snapshot"].push_back(test::failure());
    rig.model->load();
    rig.settle();
    EXPECT_FALSE(rig.model->snap().has_value());

    PomoSnapshot running = test::runningSnap(rig.clock.nowMs(), 60'000);
    rig.answerNext("pomo.snapshot", running);
    rig.model->load();
    rig.settle();
    ASSERT_TRUE(rig.model->snap().has_value());
    EXPECT_EQ(*rig.model->snap(), running);
}

// One model operation with the request it must produce. The tests below run the whole table, so a
// new operation added here is checked for success and for bad answers alike.
struct Operation {
    const char* method;
    std::function<void(PomoModel&)> run;
    std::optional<std::string> params;  // as sent
    bool mayOpenFloat;
};

// Only fields that were set are sent: the start carries two and the patch one. An empty label
// still counts as set and goes out as "".
std::vector<Operation> operations() {
    PomoStart start;
    start.label = "";
    start.workMin = 30;
    PomoConfigPatch patch;
    patch.rounds = 3;
    return {
        {"pomo.start", [start](PomoModel& m) { m.start(start); }, R"({"label":"","workMin":30})", true},
        {"pomo.restart", [](PomoModel& m) { m.restart(); }, std::nullopt, true},
        {"pomo.pause", [](PomoModel& m) { m.act("pomo.pause"); }, std::nullopt, false},
        {"pomo.resume", [](PomoModel& m) { m.act("pomo.resume"); }, std::nullopt, false},
        {"pomo.skip", [](PomoModel& m) { m.act("pomo.skip"); }, std::nullopt, false},
        {"pomo.stop", [](PomoModel& m) { m.act("pomo.stop"); }, std::nullopt, false},
        {"pomo.setDefaults", [patch](PomoModel& m) { m.setDefaults(patch); }, R"({"rounds":3})", false},
    };
}

TEST(PomoModelTest, EachOperationSendsOneCallAndTakesTheAnswerWhole) {
    for (const Operation& op : operations()) {
        for (bool autoFloat : {true, false}) {
            ModelRig rig;
            PomoSnapshot answer = test::runningSnap(rig.clock.nowMs(), 90'000, "rest", "multi");
            answer.config.autoFloat = autoFloat;
            rig.answerNext(op.method, answer);
            op.run(*rig.model);
            rig.settle();

            // Looks at the last call, so a reload after the operation would fail here: the answer
            // itself has to serve as the new snapshot.
            ASSERT_EQ(rig.shell->calls.back().method, op.method);
            EXPECT_EQ(rig.shell->calls.back().params, op.params) << op.method;
            EXPECT_EQ(*rig.model->snap(), answer) << op.method;
            // Only a start or restart opens the window, and only when the defaults ask for it.
            std::vector<WindowOp> expected;
            if (op.mayOpenFloat && autoFloat) expected.push_back(WindowOp::show);
            EXPECT_EQ(rig.shell->windowOpsFor("float"), expected) << op.method << " autoFloat " << autoFloat;
        }
    }
}

TEST(PomoModelTest, AFailedOrEmptyAnswerChangesNothing) {
    // An error, a null, an object with a field of the wrong type, and JSON that isn't an object.
    zent::test::FakeContextBackend::Answer bad[] = {
        test::failure(), {"null", {}, false}, {R"({"active":"yes"})", {}, false}, {"[]", {}, false}};
    for (const Operation& op : operations()) {
        for (const auto& answer : bad) {
            ModelRig rig;
            PomoSnapshot before = *rig.model->snap();
            // Attached after the rig has settled, so the signal for the first snapshot isn't
            // counted.
            QSignalSpy changed(rig.model.get(), &PomoModel::snapChanged);
            rig.shell->queued[op.method].push_back(answer);
            op.run(*rig.model);
            rig.settle();
            EXPECT_EQ(*rig.model->snap(), before) << op.method << " " << answer.result.value_or("error");
            EXPECT_EQ(changed.count(), 0);
            EXPECT_TRUE(rig.shell->windowOps.empty()) << op.method;
        }
    }
}

TEST(PomoModelTest, OnlyARealChangeIsAnnounced) {
    ModelRig rig;
    QSignalSpy changed(rig.model.get(), &PomoModel::snapChanged);
    rig.model->load();  // the same idle snapshot again
    rig.settle();
    EXPECT_EQ(changed.count(), 0);

    PomoSnapshot other = test::idleSnap();
    other.config.workMin = 30;  // a nested field counts
    rig.answerNext("pomo.snapshot", other);
    rig.model->load();
    rig.settle();
    EXPECT_EQ(changed.count(), 1);
}

TEST(PomoModelTest, OverlappingAnswersLetTheLastOneWin) {
    ModelRig rig;
    // Answers are held back so the test can deliver them in reverse. The last to arrive wins, not
    // the last asked: the load's answer (10 s left) comes first, then the pause's (20 s left)
    // replaces it.
    rig.shell->hold = true;
    rig.model->act("pomo.pause");
    rig.model->load();
    ASSERT_EQ(rig.shell->held.size(), 2u);
    PomoSnapshot later = test::runningSnap(rig.clock.nowMs(), 10'000);
    PomoSnapshot earlier = test::runningSnap(rig.clock.nowMs(), 20'000);
    test::ScriptedBackend::deliverAnswer(test::replyWith(later), rig.shell->held[1].second);
    test::ScriptedBackend::deliverAnswer(test::replyWith(earlier), rig.shell->held[0].second);
    rig.settle();
    EXPECT_EQ(*rig.model->snap(), earlier);
}

TEST(PomoModelTest, AFlashHoldsUntilTwoPointTwoSecondsAfterTheLatest) {
    ModelRig rig;
    QSignalSpy flips(rig.model.get(), &PomoModel::flashingChanged);
    std::string payload = R"({"kind":"rest","title":"休息","body":"起来走走"})";
    rig.shell->deliver("pomodoro/flash", payload);
    EXPECT_TRUE(rig.model->flashing());
    rig.timers.advance(1000);
    rig.shell->deliver("pomodoro/flash", payload);
    // The second flash came at 1000 ms and moves the end from 2200 to 3200 ms, so at 3199 the
    // flash is still on.
    rig.timers.advance(2199);  // 3.199 s after the first
    EXPECT_TRUE(rig.model->flashing());
    rig.timers.advance(1);
    EXPECT_FALSE(rig.model->flashing());
    EXPECT_EQ(flips.count(), 2);  // on once, off once
    EXPECT_EQ(rig.shell->count("pomo.snapshot"), 1);  // a flash loads nothing
}

TEST(PomoModelTest, AnswersAndEventsAfterTheModelIsGoneAreDropped) {
    ModelRig rig;
    rig.shell->hold = true;
    rig.model->load();
    // Taken before the model goes, so its answer can be delivered to a requester that no longer
    // exists.
    auto pending = rig.shell->held.back().second;
    rig.model.reset();
    test::ScriptedBackend::deliverAnswer(test::replyWith(test::idleSnap()), pending);
    rig.shell->deliver("pomodoro/changed", "null");
    rig.shell->deliver("pomodoro/flash", "{}");
    rig.settle();
    rig.timers.advance(60'000);
    // The shell is still holding, so a new request would show up as a second entry.
    EXPECT_EQ(rig.shell->held.size(), 1u);  // nothing asked after the model went
}

TEST(PomoModuleTest, OnlyTheFloatHotkeyTogglesTheWindow) {
    test::ModelRig rig;
    Module module(rig.context, rig.clock, rig.timers.factory());
    module.handle(zent::ModuleAction::cardButton("float"));
    module.handle(zent::ModuleAction::hotkey("other"));
    EXPECT_TRUE(rig.shell->windowOps.empty());
    module.handle(zent::ModuleAction::hotkey("float"));
    EXPECT_EQ(rig.shell->windowOpsFor("float"), std::vector<WindowOp>{WindowOp::toggle});

    // An unknown window name gives null; for "float" the caller owns the widget.
    EXPECT_EQ(module.makeWindowContent("history"), nullptr);
    std::unique_ptr<QWidget> content(module.makeWindowContent("float"));
    EXPECT_NE(content, nullptr);
}

TEST(PomoModuleTest, EachViewKeepsThePollGoingOnlyWhileItIsShown) {
    using Make = QWidget* (*)(Module&);
    struct Case {
        const char* view;
        Make make;
    } cases[] = {
        {"card", [](Module& m) { return m.makeCard(); }},
        {"widget", [](Module& m) { return m.makeWidget(); }},
        {"settings", [](Module& m) { return m.makeSettings(); }},
        {"float", [](Module& m) { return m.makeWindowContent("float"); }},
    };
    for (const Case& c : cases) {
        test::ModelRig rig;
        Module module(rig.context, rig.clock, rig.timers.factory());
        rig.settle();
        // Declared after the module, so the view is destroyed before the module it came from.
        std::unique_ptr<QWidget> view(c.make(module));
        // Construction has already loaded snapshots, so counts are relative to this point. The
        // rig's own model watches no view here, so the growth comes from the module.
        int before = rig.shell->count("pomo.snapshot");
        rig.timers.advance(60'000);
        EXPECT_EQ(rig.shell->count("pomo.snapshot"), before) << c.view;
        view->show();
        EXPECT_EQ(rig.shell->count("pomo.snapshot"), before + 1) << c.view;
        rig.timers.advance(30'000);
        EXPECT_EQ(rig.shell->count("pomo.snapshot"), before + 2) << c.view;
        view->hide();
        rig.timers.advance(60'000);
        EXPECT_EQ(rig.shell->count("pomo.snapshot"), before + 2) << c.view;
    }
}

}  // namespace
}  // namespace pomodoro
