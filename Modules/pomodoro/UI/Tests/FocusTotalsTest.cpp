#include "FocusTotals.h"

#include "TestZone.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace pomodoro {
namespace {

using test::zone;

std::int64_t at(int y, int m, int d, int hh, int mm) {
    return QDateTime(QDate(y, m, d), QTime(hh, mm), zone).toMSecsSinceEpoch();
}

PomoHistoryItem run(std::string label, std::int64_t done, std::int64_t workMin, std::int64_t startedAt, std::int64_t finishedAt,
                    std::string outcome = "completed") {
    return {std::move(label), "multi", workMin, 5, 4, done, startedAt, finishedAt, std::move(outcome)};
}

TEST(FocusTotalsTest, TodayAndThisWeekSplitAtLocalMidnightAndMonday) {
    // 2026-12-14 is a Monday.
    const std::vector<PomoHistoryItem> history = {
        run("学习", 2, 25, at(2026, 12, 14, 0, 5), at(2026, 12, 14, 0, 55)),
        run("阅读", 1, 30, at(2026, 12, 13, 23, 40), at(2026, 12, 14, 0, 10)),  // across midnight: counts where it ended
        run("学习", 3, 25, at(2026, 12, 13, 21, 0), at(2026, 12, 13, 23, 59)),  // Sunday: last week
        run("学习", 4, 25, at(2026, 12, 7, 9, 0), at(2026, 12, 7, 11, 0)),     // the Monday before
    };
    FocusTotals mondayEarly = FocusTotals::of(history, at(2026, 12, 14, 1, 0), zone);
    EXPECT_EQ(mondayEarly.today, (std::vector<LabelMinutes>{{"学习", 50}, {"阅读", 30}}));
    EXPECT_EQ(mondayEarly.week, mondayEarly.today);

    // On the Sunday evening before, the week runs back to Monday the 7th and the runs after
    // midnight have not happened yet.
    FocusTotals sunday = FocusTotals::of(history, at(2026, 12, 13, 23, 59) + 30'000, zone);
    EXPECT_EQ(sunday.today, (std::vector<LabelMinutes>{{"学习", 75}}));
    EXPECT_EQ(sunday.week, (std::vector<LabelMinutes>{{"学习", 175}}));

    // The same instant in UTC is still Sunday afternoon: the zone decides the day.
    FocusTotals utc = FocusTotals::of(history, at(2026, 12, 14, 1, 0), QTimeZone::utc());
    EXPECT_EQ(utc.today, (std::vector<LabelMinutes>{{"学习", 125}, {"阅读", 30}}));
}

TEST(FocusTotalsTest, OnlyFinishedFocusRoundsCountAndEmptyTotalsDrop) {
    const std::int64_t now = at(2026, 12, 16, 18, 0);
    const std::vector<PomoHistoryItem> history = {
        run("写作", 1, 25, now - 3'600'000, now - 1'000'000, "stopped"),  // stopped after one of four rounds
        run("写作", 0, 25, now - 7'200'000, now - 7'000'000, "stopped"),  // stopped before any round ended
        run("专注", 0, 25, now - 9'000'000, now - 8'000'000, "stopped"),
        run("专注", 2, 50, now - 90'000'000, now - 86'400'000 * 1, "completed"),  // yesterday
    };
    FocusTotals totals = FocusTotals::of(history, now, zone);
    EXPECT_EQ(totals.today, (std::vector<LabelMinutes>{{"写作", 25}}));
    EXPECT_EQ(totals.week, (std::vector<LabelMinutes>{{"专注", 100}, {"写作", 25}}));
    EXPECT_EQ(FocusTotals::line(totals.week), QStringLiteral("共 125 分:专注 100 分 · 写作 25 分"));
    EXPECT_EQ(FocusTotals::line({}), QStringLiteral("0 分"));
}

}  // namespace
}  // namespace pomodoro
