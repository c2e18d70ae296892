/*
 * Tests the settings page: its list of to-dos, the detail line, the done and delete controls, and
 * the fortune switch. The page asks for the list whenever it is shown, so a test sets the shell's
 * answer first, shows the page and then calls settle(). User actions send a request and the rows
 * are then drawn from the next answer, which lets a test tell stored state from what was merely
 * clicked.
 */
#include "CalTestKit.h"

#include "CalendarSettings.h"
#include "PlainButton.h"

#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSwitch.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

namespace calendar {
namespace {

using test::ModelRig;
using test::replyWith;

TEST(CalendarSettingsTest, EmptyListShowsTheHintAndAppearingFetchesTheList) {
    ModelRig rig;
    CalendarSettings page(*rig.model);
    page.show();
    rig.settle();
    EXPECT_EQ(rig.shell->count("agenda.all"), 1);
    EXPECT_TRUE(page.emptyText()->isVisible());
    EXPECT_EQ(page.emptyText()->text(), QStringLiteral("还没有待办。在卡片里右键日期即可添加。"));
    // Hiding and showing the same page must fetch again, since to-dos may have changed elsewhere
    // in between.
    page.hide();
    page.show();
    rig.settle();
    EXPECT_EQ(rig.shell->count("agenda.all"), 2);
}

TEST(CalendarSettingsTest, AtMostTheFirstHundredToDosAreListed) {
    ModelRig rig;
    std::vector<Todo> all;
    for (int i = 0; i < 150; ++i) all.push_back(test::todoOn(i + 1, "2025-03-01", "t" + std::to_string(i)));
    rig.shell->answers["agenda.all"] = replyWith(all);
    CalendarSettings page(*rig.model);
    page.show();
    rig.settle();
    auto rows = page.rows();
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.front()->objectName(), QStringLiteral("todo-1"));
    EXPECT_EQ(rows.back()->objectName(), QStringLiteral("todo-100"));
    EXPECT_FALSE(page.emptyText()->isVisible());
}

TEST(CalendarSettingsTest, DetailLine) {
    struct Case {
        std::int64_t remindMin;
        std::string note;
        QString detail;
    };
    // remindMin counts minutes from midnight: 570 is 9 * 60 + 30, shown as 09:30. Only -1 means no
    // reminder here; 0 is a real one at 00:00. An empty note drops its separator too.
    for (const Case& c : {Case{570, "X", "2026-03-05 09:30 · X"}, Case{-1, "X", "2026-03-05 · X"}, Case{-1, "", "2026-03-05"},
                          Case{0, "", "2026-03-05 00:00"}, Case{1439, "", "2026-03-05 23:59"}}) {
        Todo todo = test::todoOn(1, "2026-03-05", "t", false, c.remindMin);
        todo.note = c.note;
        EXPECT_EQ(CalendarSettings::detail(todo), c.detail);
    }
}

TEST(CalendarSettingsTest, RowsSendDoneAndDeleteAndShowOnlyWhatWasStored) {
    ModelRig rig;
    rig.shell->answers["agenda.all"] = replyWith(std::vector<Todo>{test::todoOn(7, "2025-03-05", "开会", true)});
    CalendarSettings page(*rig.model);
    page.show();
    rig.settle();
    // Used only until the first change; the later checks ask rows() again, because a refresh may
    // replace the widgets.
    QWidget* row = page.rows().at(0);
    auto* title = row->findChild<QLabel*>("todo-title");
    EXPECT_TRUE(title->font().strikeOut());
    auto* box = row->findChild<QCheckBox*>("todo-done");
    EXPECT_TRUE(box->isChecked());

    rig.shell->calls.clear();
    // The box starts ticked, so the click asks for done = false.
    box->click();
    rig.settle();
    EXPECT_EQ(rig.shell->sent<TodoDone>("agenda.done"), (std::vector<TodoDone>{{7, false}}));
    // The backend still answers the to-do as done, so the box stays ticked.
    EXPECT_TRUE(page.rows().at(0)->findChild<QCheckBox*>("todo-done")->isChecked());

    // The answer changes before the delete and still holds the to-do, so the title losing its
    // strike-out proves that the list was read again afterwards.
    rig.shell->answers["agenda.all"] = replyWith(std::vector<Todo>{test::todoOn(7, "2025-03-05", "开会", false)});
    QTest::mouseClick(page.rows().at(0)->findChild<PlainButton*>("todo-delete"), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->sent<TodoID>("agenda.delete"), (std::vector<TodoID>{{7}}));
    EXPECT_FALSE(page.rows().at(0)->findChild<QLabel*>("todo-title")->font().strikeOut());
}

TEST(CalendarSettingsTest, TheFortuneSwitchStoresTheSettingAndFollowsTheModel) {
    ModelRig rig;
    rig.shell->answers["fortune.marks"] = test::reply(R"({"1":"上上"})");
    CalendarSettings page(*rig.model);
    page.show();
    EXPECT_FALSE(page.fortuneSwitch()->isOn());
    // The row says whose stick texts these are.
    auto* row = dynamic_cast<zent::ZentSettingRow*>(page.fortuneSwitch()->parentWidget());
    // Stops the test here, before the lines below would use a null pointer.
    ASSERT_TRUE(row && row->subtitleLabel());
    EXPECT_TRUE(row->subtitleLabel()->text().contains(QStringLiteral("本项目自撰")));
    EXPECT_TRUE(row->subtitleLabel()->text().contains(QStringLiteral("《周易》")));
    QTest::mouseClick(page.fortuneSwitch(), Qt::LeftButton);
    rig.settle();
    EXPECT_TRUE(page.fortuneSwitch()->isOn());
    // Compared as parsed JSON, so spacing does not matter, and the patch must hold this one key
    // and nothing else.
    EXPECT_EQ(zent::JSONValue::parse(rig.shell->patches.back()), zent::JSONValue::parse(R"({"fortuneEnabled":true})"));
    EXPECT_EQ(rig.model->fortuneMarks().size(), 1u);

    // Now the change comes from outside the page: the stored settings are replaced, then
    // announced. The switch and the marks must have followed by the time event() returns.
    rig.shell->settings = R"({"fortuneEnabled":false})";
    rig.event("settingsChanged");
    EXPECT_FALSE(page.fortuneSwitch()->isOn());
    EXPECT_TRUE(rig.model->fortuneMarks().empty());
}

}  // namespace
}  // namespace calendar
