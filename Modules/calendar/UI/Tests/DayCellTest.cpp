/*
 * Checks what a day cell works out from its inputs (badge, number colour, label and background)
 * and which mark and colour stand for a fortune level. The tables build one cell or mark per row
 * and compare it mostly with colours read from the theme at run time, so those expectations follow
 * the palette. Hover is produced by sending enter and leave events to the widget, and setValues()
 * then changes the inputs while that hover lasts.
 */
#include "CalStyle.h"
#include "DayCell.h"
#include "FortuneMark.h"

#include "ZentKit/Tests/TestApp.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QTest>

namespace calendar {
namespace {

using zent::ZentTheme;

// Leaves every field after the first two empty, so a test switches on just the rule it is about.
DayInfo plain(std::int64_t day = 9) {
    return DayInfo{day, "初十", {}, {}, {}, {}};
}

TEST(DayCellTest, BadgeNumberAndLabelFollowTheirFirstMatchingRule) {
    zent::test::app();
    const QColor bad = ZentTheme::bad().current(), text2 = ZentTheme::text2().current(),
                 text3 = ZentTheme::text3().current(), primary = CalStyle::primaryText().current();
    // Carries both a festival and a term, to show that the festival takes the label.
    DayInfo festival = plain();
    festival.festival = "元宵节";
    festival.term = "雨水";
    DayInfo term = plain();
    term.term = "雨水";
    DayInfo off = plain();
    off.off = true;
    off.holidayName = "春节";
    // off = false with a holiday name expects the work badge, whereas plain(), which sets neither,
    // expects none.
    DayInfo makeUp = plain();
    makeUp.off = false;
    makeUp.holidayName = "春节";

    struct Case {
        const char* name;
        DayInfo info;
        std::optional<DayMark> mark;
        bool weekend;
        std::optional<std::string> badge;
        QColor number;
        QString label;
        QColor labelColor;
    };
    // A mark's kind beats the schedule in both directions: "rest" on a make-up day, "work" on a
    // day off. An empty or unknown kind falls back to the schedule. The badge does not touch the
    // label, which stays at the lunar text in text3 in all those rows.
    const std::vector<Case> cases{
        {"plain", plain(), {}, false, {}, primary, "初十", text3},
        {"festival over term", festival, {}, false, {}, bad, "元宵节", bad},
        {"term", term, {}, false, {}, primary, "雨水", text2},
        {"weekend", plain(), {}, true, {}, text2, "初十", text3},
        {"weekend make-up day", makeUp, {}, true, "work", text2, "初十", text3},
        {"day off", off, {}, false, "rest", bad, "初十", text3},
        {"make-up day", makeUp, {}, false, "work", primary, "初十", text3},
        {"rest mark on a make-up day", makeUp, DayMark{"d", "rest", ""}, false, "rest", bad, "初十", text3},
        {"work mark on a day off", off, DayMark{"d", "work", ""}, true, "work", text2, "初十", text3},
        {"empty kind keeps the schedule", off, DayMark{"d", "", "😀"}, false, "rest", bad, "初十", text3},
        {"unknown kind keeps the schedule", plain(), DayMark{"d", "x", ""}, false, {}, primary, "初十", text3},
    };
    for (const Case& c : cases) {
        DayCell cell(c.info, c.mark, c.weekend, false, false, false, std::nullopt);
        EXPECT_EQ(cell.badge(), c.badge) << c.name;
        EXPECT_EQ(cell.numColor(), c.number) << c.name;
        EXPECT_EQ(cell.labelText(), c.label) << c.name;
        EXPECT_EQ(cell.labelColor(), c.labelColor) << c.name;
    }
}

TEST(DayCellTest, TodayKeepsItsAccentFillOverSelectionAndHover) {
    zent::test::app();
    QColor selectedFill = ZentTheme::accent().current();
    selectedFill.setAlphaF(0.2f);
    DayInfo festival = plain();
    festival.festival = "元旦";
    // Festival, rest mark, weekend and selection all compete here, and the accent fill with a
    // white number must still win.
    DayCell today(festival, DayMark{"d", "rest", ""}, true, true, true, true, std::string("上上"));
    EXPECT_EQ(today.background(), ZentTheme::accent().current());
    EXPECT_EQ(today.numColor(), QColor(Qt::white));
    EXPECT_NEAR(today.labelColor().alphaF(), 0.85, 0.005);

    DayCell cell(plain(), std::nullopt, false, false, true, false, std::nullopt);
    cell.resize(40, 39);
    cell.show();
    QTest::mouseMove(&cell, QPoint(20, 20));
    // Sent by hand so that hover does not depend on where the platform puts the pointer;
    // sendEvent() delivers it before returning.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(&cell, &enter);
    EXPECT_TRUE(cell.hover());
    EXPECT_EQ(cell.background(), selectedFill);  // selected wins over hover
    // Drops the selection while the pointer is still inside, so the hover fill underneath has to
    // come through.
    cell.setValues(plain(), std::nullopt, false, false, false, false, std::nullopt);
    EXPECT_EQ(cell.background(), ZentTheme::hover().current());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&cell, &leave);
    EXPECT_EQ(cell.background().alpha(), 0);
}

TEST(DayCellTest, FortuneMarksByLevel) {
    zent::test::app();
    // QColor compares 16-bit channels, so build this from floats: 0.88 is stored as 57671, while a
    // whole 224 is stored as 57568 and would not be equal.
    const QColor orange = QColor::fromRgbF(0.88f, 0.64f, 0.0f);
    struct Case {
        const char* level;
        QString mark;
        QColor color;
    };
    // The unknown level "大吉" gets the same dash and colour as "中".
    for (const Case& c : {Case{"上上", "▲▲", ZentTheme::good().current()}, Case{"中上", "▲", ZentTheme::good().current()},
                          Case{"中下", "▼", orange}, Case{"下下", "▼▼", orange}, Case{"中", "—", ZentTheme::text3().current()},
                          Case{"大吉", "—", ZentTheme::text3().current()}}) {
        FortuneMark mark = fortuneMark(c.level);
        EXPECT_EQ(mark.text, c.mark) << c.level;
        EXPECT_EQ(mark.color.current(), c.color) << c.level;
    }
}

}  // namespace
}  // namespace calendar
