/*
 * Drives a shown CalendarCard with mouse events, hovers and menu items, and checks both what it
 * displays and which requests reach the scripted shell. CardRig adds a card to the model's rig, so
 * a test can change the model and see the card follow, or act on the card and read the model and
 * the shell's record. Drags go in as raw events in the grid's own coordinates, while the rig's
 * menu helpers look items up by text and trigger them without opening the menu. Hover delays run
 * on the same fake timers as the model's retries.
 */
#include "CalTestKit.h"

#include "CalendarCard.h"
#include "DialogButton.h"
#include "FortuneView.h"
#include "MonthGrid.h"
#include "PlainButton.h"
#include "Popover.h"
#include "TodoForm.h"

#include "ZentKit/Dialog/DialogChrome.h"
#include "ZentKit/Dialog/DialogPanel.h"
#include "ZentKit/Dialog/ZentDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace calendar {
namespace {

using test::ModelRig;
using test::replyWith;

// A card over March 2025 (the 1st a Saturday), shown at a panel's width.
struct CardRig : ModelRig {
    // Works on the base's model and is destroyed before it, because the members of CardRig go
    // before those of its base.
    std::unique_ptr<CalendarCard> card;
    explicit CardRig(MonthInfo month = test::monthOf(2025, 3, 6, 31)) : ModelRig(2025, 3, 7, month) {
        card = std::make_unique<CalendarCard>(*model);
        card->resize(332, 420);
        card->show();
        // Lets the layout run: centre reads the geometry of the cells, which is not final before
        // that.
        settle();
    }
    QPointF centre(int day) const { return QRectF(card->grid()->cell(day)->geometry()).center(); }
    // A move reports no button of its own but the left one as held, and a release reports its
    // button with none held, as Qt does for a real drag.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, card->grid()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, Qt::NoModifier);
        // Sent straight to the grid without hit testing, so the grid gets the event even where a
        // cell lies under the point.
        QApplication::sendEvent(card->grid(), &event);
    }
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
    // Submenus appear by title only, so the moods inside 心情 are not listed. Separators become
    // "--", which makes the expected lists fix the grouping too.
    QStringList items(int day) {
        QStringList texts;
        auto menu = card->menu(day);
        for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return texts;
    }
    // Takes the first item with exactly this text, at the top level or one submenu down, which is
    // how a mood is reached. The local variable keeps the menu and its actions alive while the
    // item is triggered.
    void trigger(int day, const QString& text) {
        auto menu = card->menu(day);
        for (QAction* action : menu->actions()) {
            if (action->text() == text) return action->trigger();
            if (action->menu())
                for (QAction* inner : action->menu()->actions())
                    if (inner->text() == text) return inner->trigger();
        }
        // Marks the test as failed but lets it go on, so a misspelt text cannot pass for an action
        // without effect.
        ADD_FAILURE() << "no item " << text.toStdString();
    }
};

TEST(CardTest, CellsStartInTheColumnOfTheFirstWeekday) {
    struct Case {
        int firstWeekday, days;
        std::size_t blanks;
    };
    // The number of blanks is the weekday of the 1st, with Sunday as 0. For 6 and 31 that makes 6
    // + 31 = 37 entries: indexes 0 to 5 are empty, day 1 is at 6, day 31 at 36, and no blanks
    // follow it.
    for (Case c : {Case{0, 28, 0}, Case{6, 31, 6}, Case{3, 30, 3}}) {
        auto cells = CalendarCard::cells(test::monthOf(2025, 2, c.firstWeekday, c.days));
        ASSERT_EQ(cells.size(), c.blanks + c.days);
        for (std::size_t i = 0; i < c.blanks; ++i) EXPECT_FALSE(cells[i]);
        EXPECT_EQ(cells[c.blanks], 1);
        EXPECT_EQ(cells.back(), c.days);
    }
    EXPECT_TRUE(CalendarCard::cells(std::nullopt).empty());
}

TEST(CardTest, CellsShowTheModelsMarksToDosFortuneAndToday) {
    CardRig rig;
    rig.shell->answers["agenda.month"] = replyWith(std::vector<Todo>{test::todoOn(1, "2025-03-03", "开会")});
    rig.shell->answers["agenda.marks"] = replyWith(std::vector<DayMark>{{"2025-03-04", "rest", "😀"}});
    rig.model->setFortuneEnabled(true);
    rig.shell->answers["fortune.marks"] = test::reply(R"({"5":"下下"})");
    // Asks again now that all the answers, the fortune levels among them, are in place.
    rig.model->loadMonth();
    rig.settle();
    MonthGrid* grid = rig.card->grid();
    EXPECT_EQ(grid->entries().size(), 37u);
    // Day 1 is at index 6, the last column, and day 2 at index 7, the first column of the next
    // row. Day 3 falls in column 1, a weekday.
    EXPECT_TRUE(grid->cell(1)->weekend());   // Saturday column
    EXPECT_TRUE(grid->cell(2)->weekend());   // Sunday column
    EXPECT_FALSE(grid->cell(3)->weekend());
    EXPECT_TRUE(grid->cell(3)->hasTodo());
    EXPECT_FALSE(grid->cell(4)->hasTodo());
    EXPECT_EQ(grid->cell(4)->mark()->mood, "😀");
    EXPECT_EQ(grid->cell(5)->fortune(), std::string("下下"));
    EXPECT_FALSE(grid->cell(6)->fortune());
    EXPECT_TRUE(grid->cell(7)->isToday());
    EXPECT_FALSE(grid->cell(8)->isToday());
    rig.model->shift(1);
    rig.settle();
    // The 7th of April shares today's number but not its month.
    EXPECT_FALSE(grid->cell(7)->isToday());
}

TEST(CardTest, DraggingSelectsARunOfDaysAndAClickClearsIt) {
    CardRig rig;
    // Dragged backwards, from 12 to 5; the run still takes in both ends and the days between.
    rig.drag(rig.centre(12), rig.centre(5));
    EXPECT_EQ(rig.card->selected(), (std::set<int>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(rig.card->grid()->cell(8)->isSelected());

    // From a blank cell, or from a gap: nothing to select, the selection stays.
    rig.drag(QPointF(5, 5), rig.centre(20));
    // The point (5, 5) lies in the top left corner, over a blank, since the 1st is in the last
    // column. The run of 8 days from before is still there.
    EXPECT_EQ(rig.card->selected().size(), 8u);
    // A press that moves less than 6 points is a click.
    rig.drag(rig.centre(20), rig.centre(20) + QPointF(3, 2));
    // The move by (3, 2) is about 3.6 points long, below the 6 that make a drag, so it clears the
    // selection and does not select day 20.
    EXPECT_TRUE(rig.card->selected().empty());

    // The selection survives a change of month: the same day numbers stay selected.
    rig.drag(rig.centre(2), rig.centre(3));
    rig.model->shift(1);
    rig.settle();
    EXPECT_EQ(rig.card->selected(), (std::set<int>{2, 3}));
}

TEST(CardTest, TheMenuActsOnTheSelectionWhenItHoldsTheDayElseOnTheDayAlone) {
    CardRig rig;
    rig.drag(rig.centre(5), rig.centre(7));
    // Day 6 lies inside 5 to 7, so its items act on 3 days and say so. Day 20 lies outside, so its
    // menu is for that day alone and gives no count.
    EXPECT_EQ(rig.items(6), (QStringList{"＋ 加待办(3 天)", "记到笔记(3 天)", "--", "设为休息日", "心情"}));
    EXPECT_EQ(rig.items(20), (QStringList{"＋ 加待办", "记到笔记", "--", "设为休息日", "心情"}));

    rig.trigger(20, "😴");
    rig.settle();
    // One record, for day 20 alone. The kind is empty because the day had no mark to keep one
    // from.
    EXPECT_EQ(rig.shell->sent<SetMark>("agenda.setMark"), (std::vector<SetMark>{{"2025-03-20", "", "😴"}}));
    EXPECT_EQ(rig.card->selected().size(), 3u);  // left as it was

    rig.trigger(6, "记到笔记(3 天)");
    rig.settle();
    ASSERT_EQ(rig.shell->services.size(), 1u);
    // The parameters are searched as JSON text, where a line break is written as a backslash and
    // an n. Finding the three days in one run shows that they went into one note.
    EXPECT_NE(rig.shell->services[0].params->find("2025-03-05 初五\\n2025-03-06 初六\\n2025-03-07 初七"), std::string::npos);

    rig.trigger(6, "＋ 加待办(3 天)");
    rig.settle();
    EXPECT_EQ(rig.card->todoDays(), (std::vector<int>{5, 6, 7}));
    EXPECT_TRUE(rig.card->todoPopover()->isVisible());
    // The cast gives null if the content is not the form, and the assertion then ends the test
    // before the pointer is used.
    auto* form = dynamic_cast<TodoForm*>(rig.card->todoPopover()->content());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->heading(), QStringLiteral("新待办 · 3 天"));
    // The form's completion closes it and empties the selection.
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_FALSE(rig.card->todoDays());
    EXPECT_FALSE(rig.card->todoPopover()->isVisible());
    EXPECT_TRUE(rig.card->selected().empty());
    EXPECT_EQ(rig.shell->count("agenda.add"), 0);

    // Once the model hears that the note module is gone, the item is left out of the menu
    // altogether, not just disabled.
    rig.shell->noteModule = false;
    rig.event("modulesChanged");
    EXPECT_FALSE(rig.items(20).contains("记到笔记"));
}

TEST(CardTest, AnAmpersandInATitleIsShownAndIsNoShortcut) {
    CardRig rig;
    rig.shell->answers["agenda.month"] = replyWith(std::vector<Todo>{test::todoOn(1, "2025-03-05", "R&D 周会")});
    rig.model->loadMonth();
    rig.settle();
    auto menu = rig.card->menu(5);
    QAction* item = nullptr;
    // Found by its ending, because the part with the ampersand is what the next check is about.
    for (QAction* action : menu->actions())
        if (action->text().endsWith(QStringLiteral("周会"))) item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("✕ R&&D 周会"));  // shown as "✕ R&D 周会"
    // In Qt a single & makes the next letter a mnemonic, and && stands for a plain ampersand.
    // Undoubled, the title would turn D into a key that triggers this item and deletes the to-do.
    EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty());

    // With the menu open, the letter D deletes nothing.
    rig.shell->calls.clear();
    // popup returns at once, so the key can be sent while the menu is open. In an open menu a
    // mnemonic works without Alt.
    menu->popup(QPoint(0, 0));
    QTest::keyClick(menu.get(), Qt::Key_D);
    rig.settle();
    EXPECT_EQ(rig.shell->count("agenda.delete"), 0);
}

TEST(CardTest, TheMenuListsTheToDosAndTheRestItemFollowsTheMarks) {
    CardRig rig;
    // The reminder is in minutes after midnight: 570 is 9 * 60 + 30, shown as 09:30. A 0 is a real
    // time, 00:00, while the default of -1 means no reminder and shows no time.
    rig.shell->answers["agenda.month"] = replyWith(std::vector<Todo>{
        test::todoOn(1, "2025-03-05", "开会", false, 570), test::todoOn(2, "2025-03-06", "取快递"),
        test::todoOn(3, "2025-03-06", "午夜", false, 0)});
    rig.shell->answers["agenda.marks"] = replyWith(std::vector<DayMark>{{"2025-03-05", "rest", "😀"}, {"2025-03-06", "rest", ""}});
    rig.model->loadMonth();
    rig.settle();

    // A single to-do gets no item for deleting them together. Day 5 has a rest mark, so the rest
    // item offers to take it away.
    EXPECT_EQ(rig.items(5), (QStringList{"＋ 加待办", "记到笔记", "--", "✕ 09:30 开会", "--", "取消休息日", "心情"}));
    rig.drag(rig.centre(5), rig.centre(7));
    // The menu gathers the to-dos of all three days. Day 7 has no mark, and one unmarked day is
    // enough for the rest item to offer marking and not clearing.
    EXPECT_EQ(rig.items(5), (QStringList{"＋ 加待办(3 天)", "记到笔记(3 天)", "--", "删除这 3 个待办", "✕ 09:30 开会",
                                         "✕ 取快递", "✕ 00:00 午夜", "--", "设为休息日", "心情"}));

    rig.shell->calls.clear();
    rig.trigger(5, "删除这 3 个待办");
    rig.settle();
    // Deleting three to-dos sends three requests with one id each, in the order of the menu.
    EXPECT_EQ(rig.shell->sent<TodoID>("agenda.delete"), (std::vector<TodoID>{{1}, {2}, {3}}));

    // Two of three days marked: the item marks all of them, each keeping its mood.
    rig.shell->calls.clear();
    rig.trigger(5, "设为休息日");
    rig.settle();
    EXPECT_EQ(rig.shell->sent<SetMark>("agenda.setMark"),
              (std::vector<SetMark>{{"2025-03-05", "rest", "😀"}, {"2025-03-06", "rest", ""}, {"2025-03-07", "rest", ""}}));

    // A day that shows 休 only from the schedule does not count as marked.
    MonthInfo march = test::monthOf(2025, 3, 6, 31);
    // The days vector counts from 0, so index 9 is the 10th.
    march.days[9].off = true;
    march.days[9].holidayName = "假日";
    rig.shell->answers["cal.month"] = replyWith(march);
    rig.model->loadMonth();
    rig.settle();
    EXPECT_TRUE(rig.items(10).contains("设为休息日"));
    rig.drag(rig.centre(20), rig.centre(20));  // a click: the selection goes
    rig.shell->calls.clear();
    // With the selection gone, day 6 stands alone and is marked, so the item is now the one that
    // clears. The kind goes out empty, and the mood stays as it was, empty.
    rig.trigger(6, "取消休息日");
    rig.settle();
    EXPECT_EQ(rig.shell->sent<SetMark>("agenda.setMark"), (std::vector<SetMark>{{"2025-03-06", "", ""}}));
}

TEST(CardTest, TheAlmanacComesAfterTheHoverDelayForTheDayStillHovered) {
    CardRig rig;
    AlmanacFull a{"甲子", "海中金", "建", "青龙", "黄道", "冲马", "角木蛟", {"祭祀"}, {"动土"}, {"甲不开仓", "子不问卜"}};
    rig.shell->answers["cal.almanac"] = replyWith(a);

    rig.card->hover(3, true);
    // One millisecond short of the 450 ms delay the pointer leaves. The further second shows that
    // leaving cancelled the wait and did not just put it off.
    rig.timers.advance(449);
    rig.card->hover(3, false);
    rig.timers.advance(1000);
    rig.settle();
    EXPECT_EQ(rig.shell->count("cal.almanac"), 0);

    rig.card->hover(3, true);
    // The delay leads only to the request; the popover opens when the answer has come, which is
    // why settle follows.
    rig.timers.advance(450);
    rig.settle();
    EXPECT_EQ(rig.card->almanac(), a);
    EXPECT_TRUE(rig.card->almanacPopover()->isVisible());

    // Onto day 4: day 3's popover goes at once, day 4's waits for its own delay.
    rig.card->hover(4, true);
    rig.card->hover(3, false);  // leaving a day no longer hovered changes nothing
    EXPECT_EQ(rig.card->hoverDay(), 4);
    EXPECT_FALSE(rig.card->almanac());
    EXPECT_FALSE(rig.card->almanacPopover()->isVisible());
    // The full 450 ms again: day 4 does not inherit the time waited on day 3.
    rig.timers.advance(450);
    rig.settle();
    EXPECT_TRUE(rig.card->almanacPopover()->isVisible());
    EXPECT_EQ(rig.shell->sent<DateParam>("cal.almanac").back().date, "2025-03-04");

    // An answer for a day the pointer left in the meantime is not shown.
    rig.shell->holding = {"cal.almanac"};
    // The request for day 8 goes out after the delay and is held. When it is answered the hover is
    // on day 9, whose own delay has not run, so nothing may show.
    rig.card->hover(8, true);
    rig.timers.advance(450);
    rig.settle();
    rig.card->hover(9, true);
    rig.shell->release("cal.almanac", replyWith(a));
    rig.settle();
    EXPECT_FALSE(rig.card->almanac());

    // While the to-do form is open no almanac shows.
    rig.shell->holding.clear();
    rig.trigger(12, "＋ 加待办");
    rig.card->hover(14, true);
    rig.timers.advance(450);
    rig.settle();
    // The record is fetched and stored as usual; it is the popover that the open form keeps
    // closed.
    EXPECT_TRUE(rig.card->almanac());
    EXPECT_FALSE(rig.card->almanacPopover()->isVisible());
}

TEST(CardTest, HeaderTitleAndNavigationFollowTheModel) {
    CardRig rig;
    auto* facts = rig.card->header()->findChild<QLabel*>("cal-today");
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->text(), QStringLiteral("丙午 马 · 冬月初八"));
    // Without a festival there is no such label at all, so the search gives null and not a label
    // with an empty text.
    EXPECT_EQ(rig.card->header()->findChild<QLabel*>("cal-festival"), nullptr);
    EXPECT_EQ(rig.card->titleButton()->text(), QStringLiteral("2025 年 3 月"));

    TodayInfo today = test::todayOf("2025-03-07");
    today.festival = "妇女节";
    today.term = "惊蛰";
    rig.shell->answers["cal.today"] = replyWith(today);
    rig.model->refreshToday(false);
    rig.settle();
    // Searched for only after the refresh, because the label comes into being with the new today.
    auto* festival = rig.card->header()->findChild<QLabel*>("cal-festival");
    ASSERT_NE(festival, nullptr);
    EXPECT_EQ(festival->text(), QStringLiteral("妇女节"));
    ASSERT_NE(rig.card->header()->findChild<QLabel*>("cal-term"), nullptr);

    // Three clicks without a settle between them go from March back over the turn of the year to
    // December 2024, so the arrows do not wait for a month to load.
    QTest::mouseClick(rig.card->previousButton(), Qt::LeftButton);
    QTest::mouseClick(rig.card->previousButton(), Qt::LeftButton);
    QTest::mouseClick(rig.card->previousButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.card->titleButton()->text(), QStringLiteral("2024 年 12 月"));
    QTest::mouseClick(rig.card->nextButton(), Qt::LeftButton);
    // Read without a settle: the click moves the model's view at once.
    EXPECT_EQ(rig.model->viewYear(), 2025);
    EXPECT_EQ(rig.model->viewMonth(), 1);

    QTest::mouseClick(rig.card->titleButton(), Qt::LeftButton);
    EXPECT_TRUE(rig.card->pickerOpen());
    EXPECT_TRUE(rig.card->pickerPopover()->isVisible());
}

TEST(CardTest, ANoMonthCardStillShowsItsFrameAndAnEmptyGrid) {
    ModelRig rig(2025, 3, 7, std::nullopt, false);
    rig.shell->answers["cal.month"] = test::failure();
    rig.shell->answers["cal.today"] = test::failure();
    rig.make();
    // Declared after the rig, so it is destroyed first, while the model it works on still exists.
    // Its title needs the viewed month only, which is known without an answer from the shell.
    CalendarCard card(*rig.model);
    EXPECT_TRUE(card.grid()->entries().empty());
    EXPECT_EQ(card.header()->findChild<QLabel*>("cal-today"), nullptr);
    EXPECT_EQ(card.titleButton()->text(), QStringLiteral("2025 年 3 月"));
}

// While the backend restarts, a month arrow must not leave the last month's days under the new title.
TEST(CardTest, TheAlmanacStepsAsideForTheDaysMenu) {
    CardRig rig;
    rig.shell->answers["cal.almanac"] = replyWith(AlmanacFull{"甲子", "海中金", "建", "青龙", "黄道", "冲马", "角木蛟", {}, {}, {}});
    rig.card->hover(3, true);
    rig.timers.advance(450);
    rig.settle();
    ASSERT_TRUE(rig.card->almanacPopover()->isVisible());

    // The starting values are the opposite of those expected, so the test also fails if the
    // timer's function does not run.
    bool almanacWithMenu = true, almanacAfterDelay = true, menuUp = false;
    // onMenu returns only once the menu is closed, so the checks are queued beforehand and run in
    // the menu's own event loop. The local variables they refer to are still alive then.
    QTimer::singleShot(0, [&] {
        QWidget* shown = QApplication::activePopupWidget();
        menuUp = shown != nullptr;
        almanacWithMenu = rig.card->almanacPopover()->isVisible();
        rig.timers.advance(450);  // the pointer rests on the day under the menu
        rig.settle();
        almanacAfterDelay = rig.card->almanacPopover()->isVisible();
        // Without this the menu would stay open and the onMenu call below would not return.
        if (shown) shown->close();
    });
    rig.card->grid()->cell(3)->onMenu(rig.card->grid()->mapToGlobal(rig.centre(3).toPoint()));
    EXPECT_TRUE(menuUp);
    EXPECT_FALSE(almanacWithMenu);
    EXPECT_FALSE(almanacAfterDelay);
    // Closing the menu does not bring the almanac back by itself.
    EXPECT_FALSE(rig.card->almanacPopover()->isVisible());

    rig.card->hover(3, false);
    rig.card->hover(3, true);
    rig.timers.advance(450);
    rig.settle();
    EXPECT_TRUE(rig.card->almanacPopover()->isVisible());  // a new hover brings it back
}

TEST(CardTest, AMonthNotYetHadShowsLoadingThenUnavailableAndNeverTheOldDays) {
    CardRig rig;
    auto* state = rig.card->findChild<QLabel*>("cal-month-state");
    ASSERT_NE(state, nullptr);
    // The label exists from the start and is hidden while a month is there. In Qt isVisible is
    // also false under a hidden parent, so these checks depend on the rig having shown the card.
    EXPECT_FALSE(state->isVisible());
    EXPECT_TRUE(rig.card->grid()->isVisible());

    rig.shell->holding = {"cal.month"};
    QTest::mouseClick(rig.card->nextButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.card->titleButton()->text(), QStringLiteral("2025 年 4 月"));
    EXPECT_FALSE(rig.card->grid()->isVisible());
    // The grid is emptied as well as hidden, so March's days cannot stand under April's title.
    EXPECT_TRUE(rig.card->grid()->entries().empty());
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->text(), QStringLiteral("正在载入…"));

    // Lifted before the failure is released, so that the later retry is answered and not held too.
    rig.shell->holding.clear();
    rig.shell->release("cal.month", test::failure("模块正在重启"));
    rig.settle();
    EXPECT_EQ(state->text(), QStringLiteral("日历暂不可用,稍后自动重试"));
    EXPECT_TRUE(state->isVisible());
    EXPECT_FALSE(rig.card->grid()->isVisible());

    rig.shell->answers["cal.month"] = replyWith(test::monthOf(2025, 4, 2, 30));
    rig.timers.advance(1500);  // the model asks again
    rig.settle();
    EXPECT_FALSE(state->isVisible());
    EXPECT_TRUE(rig.card->grid()->isVisible());
    // cells holds the days without the blanks, so 30 for April, while entries would also count the
    // 2 blanks before the 1st.
    EXPECT_EQ(rig.card->grid()->cells().size(), 30u);
}

// The dialog follows the model's stick in both directions. A drawn stick opens it, and dismissing
// it by button or Escape must clear the stick, or the two would disagree.
TEST(CardTest, TheFortuneDialogIsOpenExactlyWhileTheModelHoldsAStick) {
    CardRig rig;
    rig.shell->answers["fortune.draw"] = replyWith(FortuneResult{"2025-03-07", "【上上】", "一\n二", "上上"});
    rig.model->drawFortune();
    rig.settle();
    zent::ZentDialog* dialog = rig.card->fortuneDialog();
    EXPECT_TRUE(dialog->isPresented());
    ASSERT_NE(dialog->chrome(), nullptr);
    auto* view = dynamic_cast<FortuneView*>(dialog->chrome()->findChild<QWidget*>("cal-fortune"));
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_FALSE(rig.model->fortune());
    EXPECT_FALSE(dialog->isPresented());

    // Escape in the dialog dismisses it and clears the stick too.
    rig.model->drawFortune();
    rig.settle();
    ASSERT_NE(dialog->panel(), nullptr);
    // The key goes to the panel itself, so the test does not depend on which window has the focus.
    QTest::keyClick(dialog->panel(), Qt::Key_Escape);
    rig.settle();
    EXPECT_FALSE(rig.model->fortune());
    EXPECT_FALSE(dialog->isPresented());
}

}  // namespace
}  // namespace calendar
