/*
 * Checks the settings page against a scripted backend: what it shows, what each control sends and
 * when the controls move. A user's change travels from the control through the model as
 * "usage.setConfig", and the control shows the new value only once the answer has updated the
 * model. Some tests hold the answers back to look at the page between the request and the reply.
 * The limit field differs from the other controls, as it keeps its own draft, which is filled when
 * the field appears.
 */
#include "UsageTestKit.h"

#include "ThresholdStepper.h"
#include "UsageSettings.h"

#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSwitch.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace vibeusage {
namespace {

using test::ModelRig;
using test::replyWith;
using test::snapshot;

// Uses the kit's default snapshot and replaces all three config values, so a test depends on no
// default setting.
UsageSnapshot withConfig(std::int64_t threshold, bool notify, std::int64_t claudeLimit) {
    UsageSnapshot snap = snapshot();
    snap.config.threshold = threshold;
    snap.config.notify = notify;
    snap.config.claudeLimit = claudeLimit;
    return snap;
}

// Both arrows share one widget, and the height of the click decides the direction: 3 pixels from
// the top edge steps up, 3 pixels from the bottom edge steps down.
void clickArrow(ThresholdStepper& stepper, bool up) {
    QWidget* arrows = stepper.arrows();
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, up ? 3 : arrows->height() - 3));
}

// Replaces the whole content and then presses Return. An empty string skips the typing, so the
// cleared field is submitted as it is.
void submit(QLineEdit* field, const QString& typed) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // As a keyboard would send it, whatever the script (QTest's own typing knows only ASCII).
    if (!typed.isEmpty()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(field, &press);
    }
    QTest::keyClick(field, Qt::Key_Return);
}

TEST(UsageSettingsTest, PlaceholderUntilTheFirstSnapshotThenTheRows) {
    ModelRig rig(std::nullopt);
    UsageSettings page(*rig.model);
    page.show();
    EXPECT_TRUE(page.placeholder()->isVisible());
    EXPECT_EQ(page.placeholder()->textLabel()->text(), QStringLiteral("加载中…"));
    EXPECT_FALSE(page.group()->isVisible());

    rig.answerNext("usage.snapshot", replyWith(withConfig(85, true, 0)));
    rig.event("up");
    EXPECT_FALSE(page.placeholder()->isVisible());
    EXPECT_TRUE(page.group()->isVisible());

    QStringList titles;
    // The kit's row has no meta-object of its own, so Qt's lookup by type cannot tell it apart.
    for (QWidget* child : page.group()->findChildren<QWidget*>())
        if (auto* row = dynamic_cast<zent::ZentSettingRow*>(child)) titles << row->titleLabel()->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("提醒阈值"), QStringLiteral("达阈值时系统通知"), QStringLiteral("Claude 5 小时额度")}));
    // The Codex note is looked up by object name because it is not one of the setting rows
    // collected above.
    auto* note = page.findChild<QWidget*>("usage-codex-note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->findChild<QLabel*>("title")->text(), QStringLiteral("Codex 限额"));
    EXPECT_EQ(page.limitField()->placeholderText(), QStringLiteral("自动估算"));
    EXPECT_EQ(page.limitField()->width(), 140);
}

// The cases follow a step of 5 kept within 50 to 100: 98 goes up to 103 and is cut to 100, 120
// goes down to 115 and is cut to 100, and 30 goes up to 35 and is raised to 50. At 100 going up or
// 50 going down the value would not change, so nothing is sent.
TEST(UsageSettingsTest, ThresholdStepsSendTheNewValueAndShowOnlyWhatTheBackendAnswered) {
    struct Case {
        std::int64_t held;
        bool up;
        std::optional<std::int64_t> sent;
    } cases[] = {
        {85, true, 90}, {85, false, 80}, {98, true, 100}, {52, false, 50},
        {100, true, std::nullopt}, {50, false, std::nullopt}, {120, false, 100}, {30, true, 50},
    };
    for (const Case& c : cases) {
        ModelRig rig(withConfig(c.held, true, 0));
        UsageSettings page(*rig.model);
        page.show();
        EXPECT_EQ(page.threshold()->valueLabel()->text(), QString::number(c.held) + "%");
        // Holds back the answers from here on, so the label can be checked while the request is
        // still open.
        rig.shell->hold = true;
        clickArrow(*page.threshold(), c.up);
        if (!c.sent) {
            EXPECT_EQ(rig.shell->count("usage.setConfig"), 0) << c.held;
            continue;
        }
        ASSERT_EQ(rig.shell->count("usage.setConfig"), 1) << c.held;
        // Comparing the whole object also proves that the other config fields are not sent along.
        EXPECT_EQ(rig.shell->params("usage.setConfig"), zent::JSONValue::parse("{\"threshold\":" + std::to_string(*c.sent) + "}"));
        // Nothing moves before the answer.
        EXPECT_EQ(page.threshold()->valueLabel()->text(), QString::number(c.held) + "%");
        // The backend answers with a complete config, so the reply is the held config with just
        // the threshold replaced.
        UsageConfig answered = rig.model->snap()->config;
        answered.threshold = *c.sent;
        rig.shell->release(0, replyWith(answered));
        rig.settle();
        EXPECT_EQ(page.threshold()->valueLabel()->text(), QString::number(*c.sent) + "%");
    }
}

// Both requests are really sent, as the count of 2 shows. The controls still read 85% and on,
// because they take their state from the model, which a failed answer does not change.
TEST(UsageSettingsTest, AFailedChangeLeavesTheControlsShowingTheStoredValues) {
    ModelRig rig(withConfig(85, true, 0));
    UsageSettings page(*rig.model);
    page.show();
    // Set as the standing answer rather than the next one, since it has to serve both requests.
    rig.shell->answers["usage.setConfig"] = test::failure();
    clickArrow(*page.threshold(), true);
    QTest::mouseClick(page.notifySwitch(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->count("usage.setConfig"), 2);
    EXPECT_EQ(page.threshold()->valueLabel()->text(), QStringLiteral("85%"));
    EXPECT_TRUE(page.notifySwitch()->isOn());
}

TEST(UsageSettingsTest, TheSwitchSendsTheFlippedFlagAndFollowsTheAnswer) {
    ModelRig rig(withConfig(85, true, 0));
    UsageSettings page(*rig.model);
    page.show();
    rig.shell->hold = true;
    QTest::mouseClick(page.notifySwitch(), Qt::LeftButton);
    EXPECT_EQ(rig.shell->params("usage.setConfig"), zent::JSONValue::parse(R"({"notify":false})"));
    // The click has been sent but not answered, so the switch still shows the stored flag.
    EXPECT_TRUE(page.notifySwitch()->isOn());
    rig.shell->release(0, replyWith(withConfig(85, false, 0).config));
    rig.settle();
    EXPECT_FALSE(page.notifySwitch()->isOn());

    // With holding off, the second flip gets its scripted answer without a manual release.
    rig.shell->hold = false;
    rig.answerNext("usage.setConfig", replyWith(withConfig(85, true, 0).config));
    QTest::mouseClick(page.notifySwitch(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->params("usage.setConfig"), zent::JSONValue::parse(R"({"notify":true})"));
    EXPECT_TRUE(page.notifySwitch()->isOn());
}

// Only the ASCII digits of the draft count: "12k" sends 12 and "1,500" sends 1500. An empty field
// and the full-width digits both leave no digits and send 0, the value that stands for an
// estimated limit.
TEST(UsageSettingsTest, TheLimitFieldFillsWhenItAppearsAndSubmitsTheNumericCharacters) {
    ModelRig rig(withConfig(85, true, 250'000));
    UsageSettings page(*rig.model);
    page.show();
    EXPECT_EQ(page.limitField()->text(), QStringLiteral("250000"));
    EXPECT_EQ(page.limitDraft(), QStringLiteral("250000"));

    const std::pair<QString, std::int64_t> typed[] = {
        {QStringLiteral("12k"), 12},
        {QStringLiteral("1,500"), 1500},
        {QString(), 0},
        {QStringLiteral("\uFF11\uFF12"), 0},
    };
    for (const auto& [text, sent] : typed) {
        submit(page.limitField(), text);
        rig.settle();
        EXPECT_EQ(rig.shell->params("usage.setConfig"), zent::JSONValue::parse("{\"claudeLimit\":" + std::to_string(sent) + "}"))
            << text.toStdString();
    }
    EXPECT_EQ(rig.shell->count("usage.setConfig"), 4);

    // A submission leaves the draft as typed, even when the answer changes the stored limit.
    rig.answerNext("usage.setConfig", replyWith(withConfig(85, true, 0).config));
    submit(page.limitField(), QStringLiteral("abc"));
    rig.settle();
    // The stored limit has gone from 250000 to 0, yet the field keeps "abc": an answer alone does
    // not refill it.
    EXPECT_EQ(rig.model->snap()->config.claudeLimit, 0);
    EXPECT_EQ(page.limitField()->text(), QStringLiteral("abc"));

    // Shown again, the field starts from the stored limit: empty when it is estimated.
    page.hide();
    page.show();
    EXPECT_EQ(page.limitField()->text(), QString());
    EXPECT_EQ(page.limitDraft(), QString());
}

// Here the page is already on screen when the first snapshot arrives, so the arrival of the data
// fills the field and not the showing of the page.
TEST(UsageSettingsTest, TheLimitFieldAppearsWithTheFirstSnapshot) {
    ModelRig rig(std::nullopt);
    UsageSettings page(*rig.model);
    page.show();
    rig.answerNext("usage.snapshot", replyWith(withConfig(85, true, 40'000)));
    rig.event("changed");
    EXPECT_EQ(page.limitField()->text(), QStringLiteral("40000"));

    // Later snapshots do not overwrite what the user is typing.
    QTest::keyClicks(page.limitField(), QStringLiteral("9"));
    rig.answerNext("usage.snapshot", replyWith(withConfig(85, true, 50'000)));
    rig.event("changed");
    // The 9 was typed after the filled-in 40000. The later limit of 50000 reaches the model but
    // leaves the draft alone.
    EXPECT_EQ(page.limitField()->text(), QStringLiteral("400009"));
}

}  // namespace
}  // namespace vibeusage
