/*
 * Drives the month picker by its buttons and checks the almanac's text lines and layout. The
 * picker tests read the requests that the rig's shell records: year changes touch only the model,
 * and hiding the picker is what loads the month. settle() comes before those requests are read, so
 * that pending work is done. The almanac's lines come from static functions and need no widget;
 * only the wrapping test shows one.
 */
#include "CalTestKit.h"

#include "AlmanacView.h"
#include "MonthPicker.h"
#include "PlainButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace calendar {
namespace {

using test::ModelRig;

// Starts with the picker shown and the recorded calls cleared, so the counts in a test cover its
// own actions only. The picker is a member of the derived struct and is therefore destroyed before
// the model it was built on.
struct PickerRig : ModelRig {
    int closes = 0;
    std::unique_ptr<MonthPicker> picker;
    PickerRig() {
        picker = std::make_unique<MonthPicker>(*model, [this] {
            ++closes;
            picker->hide();  // as the card's popover does
        });
        picker->show();
        settle();
        shell->calls.clear();
    }
};

TEST(MonthPickerTest, YearChevronsOnlyMoveTheYearAndClosingLoadsOnce) {
    PickerRig rig;
    QTest::mouseClick(rig.picker->nextYear(), Qt::LeftButton);
    QTest::mouseClick(rig.picker->nextYear(), Qt::LeftButton);
    EXPECT_EQ(rig.picker->yearLabel()->text(), QStringLiteral("2027 年"));
    EXPECT_EQ(rig.model->viewMonth(), 3);
    EXPECT_EQ(rig.shell->count("cal.month"), 0);
    // Hiding sends one request with the final state, 2025 plus two clicks, and does not run the
    // close callback.
    rig.picker->hide();  // a click outside the popover
    rig.settle();
    EXPECT_EQ(rig.shell->sent<YearMonth>("cal.month"), (std::vector<YearMonth>{{2027, 3}}));
    EXPECT_EQ(rig.closes, 0);
}

TEST(MonthPickerTest, PickingAMonthLoadsAndClosesEvenTheCurrentOne) {
    PickerRig rig;
    QTest::mouseClick(rig.picker->monthButton(3), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.model->viewMonth(), 3);
    EXPECT_EQ(rig.closes, 1);
    EXPECT_EQ(rig.shell->count("cal.month"), 2);  // picked, then closed

    rig.picker->show();
    // Cleared after show(), so front() below is the request made by the pick and not an earlier
    // one.
    rig.shell->calls.clear();
    QTest::mouseClick(rig.picker->monthButton(11), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.model->viewMonth(), 11);
    EXPECT_EQ(rig.shell->sent<YearMonth>("cal.month").front(), (YearMonth{2025, 11}));
}

TEST(MonthPickerTest, BackToTodayFollowsTheClock) {
    PickerRig rig;
    // Far from the rig's date, so only the button can bring the view back to March 2025.
    rig.model->setView(1999, 1);
    QTest::mouseClick(rig.picker->todayButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.closes, 1);
    EXPECT_EQ(rig.model->viewYear(), 2025);
    EXPECT_EQ(rig.model->viewMonth(), 3);
    EXPECT_EQ(rig.shell->count("cal.today"), 1);
}

TEST(MonthPickerTest, AnyYearShowsAsAPlainInteger) {
    PickerRig rig;
    // Two steps back from 1 give -1: the year zero is counted and there is no lower limit.
    rig.model->setViewYear(1);
    QTest::mouseClick(rig.picker->previousYear(), Qt::LeftButton);
    QTest::mouseClick(rig.picker->previousYear(), Qt::LeftButton);
    EXPECT_EQ(rig.picker->yearLabel()->text(), QStringLiteral("-1 年"));
    // The label follows the model without settle(), and five digits get no group separator.
    rig.model->setViewYear(12345);
    EXPECT_EQ(rig.picker->yearLabel()->text(), QStringLiteral("12345 年"));
}

TEST(AlmanacViewTest, LinesAndTheirFallbacks) {
    AlmanacFull a{"甲子", "海中金", "建", "青龙", "黄道", "马日冲鼠", "角木蛟", {"祭祀", "祈福"}, {"动土"}, {"甲不开仓", "子不问卜"}};
    EXPECT_EQ(AlmanacView::headline(a), QStringLiteral("甲子日 · 建日"));
    EXPECT_EQ(AlmanacView::spiritLine(a), QStringLiteral("海中金 · 青龙(黄道)· 冲马日冲鼠"));
    EXPECT_EQ(AlmanacView::mansionLine(a), QStringLiteral("值宿 角木蛟"));
    EXPECT_EQ(AlmanacView::suitedText(a), QStringLiteral("祭祀、祈福"));
    EXPECT_EQ(AlmanacView::avoidedText(a), QStringLiteral("动土"));
    EXPECT_EQ(AlmanacView::tabooLine(a), QStringLiteral("甲不开仓\u3000子不问卜"));

    struct Case {
        std::vector<std::string> pengzu;
        QString line;
    };
    // An empty first entry blanks the line even when a second exists, a single entry keeps the
    // wide space after it, and entries after the second are ignored.
    for (const Case& c : {Case{{}, ""}, Case{{"", "子不问卜"}, ""}, Case{{"甲不开仓"}, "甲不开仓\u3000"},
                          Case{{"一", "二", "三"}, "一\u3000二"}}) {
        a.pengzu = c.pengzu;
        EXPECT_EQ(AlmanacView::tabooLine(a), c.line);
    }
    // The two empty lists read differently: nothing suited becomes "诸事不宜", nothing to avoid
    // becomes "无".
    a.yi.clear();
    a.ji.clear();
    EXPECT_EQ(AlmanacView::suitedText(a), QStringLiteral("诸事不宜"));
    EXPECT_EQ(AlmanacView::avoidedText(a), QStringLiteral("无"));
}

TEST(AlmanacViewTest, ALongListWrapsInsideTheFrameAndTheTabooLineIsLeftOutWhenEmpty) {
    zent::test::app();
    AlmanacFull a{"甲子", "海中金", "建", "青龙", "黄道", "冲马", "角木蛟", {}, {}, {}};
    // Thirty entries of four characters and 29 separators make 149 characters, far more than one
    // line of a 240-wide view.
    for (int i = 0; i < 30; ++i) a.yi.push_back("祭祀祈福");
    AlmanacView view(a);
    view.show();
    view.adjustSize();
    EXPECT_EQ(view.width(), 240);
    EXPECT_EQ(view.findChild<QLabel*>("almanac-taboo"), nullptr);
    auto* yi = view.findChild<QWidget*>("almanac-yi")->findChild<QLabel*>("almanac-row-text");
    // Being taller than three text lines shows that the label wrapped; the next check shows that
    // it did not run out at the right.
    EXPECT_GT(yi->height(), 3 * yi->fontMetrics().height());
    EXPECT_LE(yi->geometry().right(), 240);
}

}  // namespace
}  // namespace calendar
