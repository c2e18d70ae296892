/*
 * Drives the settings page by clicking child widgets found by object name, then checks the request
 * that reached the scripted shell and the text the page shows. Each test builds a rig with a
 * model, puts a page on it and shows it; showing the page's content is what asks for the history.
 * A test queues an answer, sets one per method or holds requests back, and does so before the step
 * that triggers the request. For the settings, the page is expected to follow the model's answers
 * and not the clicks.
 */
#include "PomoTestKit.h"

#include "ElidedLabel.h"
#include "PomoSeg.h"
#include "PomoSettings.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace pomodoro {
namespace {

using test::ModelRig;
using test::child;

// The steppers share the name "value" for their label, so the search has to start inside the one
// stepper.
QString valueOf(QWidget& page, const char* stepper) {
    return child<QWidget>(page, stepper)->findChild<QLabel*>("value")->text();
}

void press(QWidget& page, const char* stepper, const char* key) {
    QTest::mouseClick(child<QWidget>(page, stepper)->findChild<QWidget*>(key), Qt::LeftButton);
}

// The arguments are in a different order from the struct: done, planned, rest here, but rest,
// planned, done in the initializer. Work is fixed at 25 minutes.
PomoHistoryItem item(std::string label, std::string mode, std::int64_t done, std::int64_t planned, std::int64_t rest,
                     std::string outcome) {
    return {std::move(label), std::move(mode), 25, rest, planned, done, 1'699'990'000'000, 1'700'000'000'000, std::move(outcome)};
}

TEST(PomoSettingsTest, WithoutASnapshotOnlyThePlaceholderAndNoHistoryCall) {
    ModelRig rig(std::nullopt);
    PomoSettings page(*rig.model);
    page.show();
    rig.settle();
    EXPECT_TRUE(child<QWidget>(page, "pomo-loading")->isVisible());
    EXPECT_FALSE(child<QWidget>(page, "pomo-group")->isVisible());
    EXPECT_EQ(rig.shell->count("pomo.history"), 0);

    // The answer is set before load(), because the snapshot brings the group on screen and that
    // sends the history request.
    rig.shell->answers["pomo.history"] = {R"({"items":[]})", {}, false};
    rig.answerNext("pomo.snapshot", test::idleSnap());
    rig.model->load();
    rig.settle();
    EXPECT_FALSE(child<QWidget>(page, "pomo-loading")->isVisible());
    EXPECT_EQ(rig.shell->count("pomo.history"), 1);  // the group came on screen
}

// The rows try the limits: from 5 minutes minus gives 1 and from 598 plus gives 600, not a value
// outside. At a limit, as with 99 rounds and plus, the press still sends the unchanged value.
TEST(PomoSettingsTest, SteppersSendOneFieldComputedFromTheModelsConfig) {
    struct Case {
        const char* stepper;
        const char* key;
        PomoConfig config;
        const char* sent;
    } cases[] = {
        {"pomo-work", "minus", {5, 5, 4, "both", true}, R"({"workMin":1})"},
        {"pomo-work", "minus", {1, 5, 4, "both", true}, R"({"workMin":1})"},
        {"pomo-work", "plus", {598, 5, 4, "both", true}, R"({"workMin":600})"},
        {"pomo-rest", "minus", {25, 0, 4, "both", true}, R"({"restMin":0})"},
        {"pomo-rest", "plus", {25, 5, 4, "both", true}, R"({"restMin":6})"},
        {"pomo-rounds", "plus", {25, 5, 99, "both", true}, R"({"rounds":99})"},
        {"pomo-rounds", "minus", {25, 5, 1, "both", true}, R"({"rounds":1})"},
    };
    for (const Case& c : cases) {
        PomoSnapshot snap = test::idleSnap();
        snap.config = c.config;
        ModelRig rig(snap);
        PomoSettings page(*rig.model);
        page.show();
        rig.shell->queued["pomo.setDefaults"].push_back(test::failure());
        press(page, c.stepper, c.key);
        ASSERT_EQ(rig.shell->calls.back().method, "pomo.setDefaults");
        EXPECT_EQ(zent::JSONValue::parse(*rig.shell->calls.back().params), zent::JSONValue::parse(c.sent)) << c.stepper << c.key;
    }

    ModelRig rig;
    PomoSettings page(*rig.model);
    page.show();
    EXPECT_EQ(valueOf(page, "pomo-work"), QStringLiteral("25 分"));
    EXPECT_EQ(valueOf(page, "pomo-rest"), QStringLiteral("5 分"));
    EXPECT_EQ(valueOf(page, "pomo-rounds"), QStringLiteral("4 轮"));
    // Two quick presses before an answer send the same value; the page moves with the answer only.
    rig.shell->hold = true;
    // With the answers held, the model still has 25 when the second press is computed, so both
    // patches are equal.
    press(page, "pomo-work", "plus");
    press(page, "pomo-work", "plus");
    EXPECT_EQ(rig.shell->calls[rig.shell->calls.size() - 2].params, rig.shell->calls.back().params);
    EXPECT_EQ(valueOf(page, "pomo-work"), QStringLiteral("25 分"));
    PomoSnapshot answered = test::idleSnap();
    answered.config.workMin = 30;
    // Only the second press is answered. The 30 on the page comes from this snapshot and not from
    // adding up steps.
    test::ScriptedBackend::deliverAnswer(test::replyWith(answered), rig.shell->held.back().second);
    rig.settle();
    EXPECT_EQ(valueOf(page, "pomo-work"), QStringLiteral("30 分"));
}

TEST(PomoSettingsTest, ReminderAndSwitchSendOnlyTheirField) {
    ModelRig rig;
    PomoSettings page(*rig.model);
    page.show();
    rig.shell->queued["pomo.setDefaults"].push_back(test::failure());
    auto* reminder = child<PomoSeg>(page, "pomo-reminder");
    EXPECT_TRUE(reminder->isSelected(2));
    QTest::mouseClick(reminder->segment(0), Qt::LeftButton);
    EXPECT_EQ(*rig.shell->calls.back().params, R"({"reminder":"notify"})");
    rig.settle();
    EXPECT_TRUE(reminder->isSelected(2));  // the failed patch changed nothing shown

    QTest::mouseClick(child<QWidget>(page, "pomo-autofloat"), Qt::LeftButton);
    EXPECT_EQ(*rig.shell->calls.back().params, R"({"autoFloat":false})");
}

TEST(PomoSettingsTest, HistoryLoadsUnfoldsAndClears) {
    ModelRig rig;
    // Queued before the page exists, as showing the page sends the request. The failed load is
    // expected to look like an empty history: count 0, no clear button, the empty text when
    // unfolded.
    rig.shell->queued["pomo.history"].push_back(test::failure());
    PomoSettings page(*rig.model);
    page.show();
    rig.settle();
    auto* count = child<QLabel>(page, "pomo-history-count");
    EXPECT_EQ(count->text(), QStringLiteral("已保存 0 条"));
    EXPECT_FALSE(child<QWidget>(page, "pomo-history-clear")->isVisible());
    QTest::mouseClick(child<QWidget>(page, "pomo-history-toggle"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(page, "history-empty")->text(), QStringLiteral("还没有记录。完成或结束一次番茄钟后会出现在这里。"));

    // The first entry has a rest and reads "25分/5休"; the second has rest 0 and drops that part.
    // Its 300 letters are too wide for the row, so the label is elided and the tooltip keeps the
    // whole text.
    PomoHistory stored{{item("阅读论文", "multi", 2, 4, 5, "stopped"), item(std::string(300, 'L'), "single", 1, 1, 0, "completed")}};
    rig.shell->answers["pomo.history"] = {zent::encodeJSON(stored), {}, false};
    page.hide();
    page.show();  // coming on screen again loads again
    rig.settle();
    EXPECT_EQ(count->text(), QStringLiteral("已保存 2 条"));
    auto rounds = page.findChildren<QLabel*>("history-rounds");
    auto outcomes = page.findChildren<QLabel*>("history-outcome");
    ASSERT_EQ(rounds.size(), 2);
    EXPECT_EQ(rounds[0]->text(), QStringLiteral("2/4 轮 · 25分/5休"));
    EXPECT_EQ(outcomes[0]->text(), QStringLiteral("中断"));
    EXPECT_EQ(outcomes[0]->palette().color(QPalette::WindowText), zent::ZentTheme::text3().current());
    EXPECT_EQ(rounds[1]->text(), QStringLiteral("1/1 轮 · 25分"));
    EXPECT_EQ(outcomes[1]->text(), QStringLiteral("完成"));
    EXPECT_EQ(outcomes[1]->palette().color(QPalette::WindowText), zent::ZentTheme::good().current());
    auto labels = page.findChildren<ElidedLabel*>("history-label");
    EXPECT_EQ(labels[1]->toolTip(), QString(300, 'L'));
    EXPECT_TRUE(labels[1]->shownText().endsWith(QStringLiteral("…")));

    // Even when the shell refuses to clear, the page is expected to drop its list and hide the
    // button.
    rig.shell->queued["pomo.clearHistory"].push_back(test::failure());
    QTest::mouseClick(child<QWidget>(page, "pomo-history-clear"), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(count->text(), QStringLiteral("已保存 0 条"));
    EXPECT_TRUE(page.history().empty());
    EXPECT_FALSE(child<QWidget>(page, "pomo-history-clear")->isVisible());
}

TEST(PomoSettingsTest, AHistoryAnswerAfterThePageWentIsDropped) {
    ModelRig rig;
    // Holding starts before show(), so the history request is still unanswered when the page is
    // hidden; its answer is then delivered to a page that is off screen.
    rig.shell->hold = true;
    PomoSettings page(*rig.model);
    page.show();
    ASSERT_EQ(rig.shell->held.back().first, "pomo.history");
    page.hide();
    PomoHistory stored{{item("阅读", "single", 1, 1, 0, "completed")}};
    test::ScriptedBackend::deliverAnswer({zent::encodeJSON(stored), {}, false}, rig.shell->held.back().second);
    rig.settle();
    EXPECT_TRUE(page.history().empty());
}

}  // namespace
}  // namespace pomodoro
