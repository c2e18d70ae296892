/*
 * Pins the short texts shown for one past run: rounds with minutes, outcome, and start date. The
 * first test goes through a small record builder; the date test switches the process time zone,
 * because the date function takes no zone.
 */
#include "HistoryText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace pomodoro {
namespace {

PomoHistoryItem run(std::int64_t done, std::int64_t planned, std::int64_t work, std::int64_t rest, std::string outcome) {
    PomoHistoryItem item;
    item.label = "写作";
    item.roundsDone = done;
    item.roundsPlanned = planned;
    item.workMin = work;
    item.restMin = rest;
    item.outcome = std::move(outcome);
    return item;
}

TEST(HistoryTextTest, RoundsMinutesAndOutcome) {
    EXPECT_EQ(HistoryText::rounds(run(2, 4, 25, 5, "stopped")).toStdString(), "2/4 轮 · 25分/5休");
    EXPECT_EQ(HistoryText::rounds(run(1, 1, 25, 0, "completed")).toStdString(), "1/1 轮 · 25分");
    EXPECT_EQ(HistoryText::rounds(run(12, 12, 1200, 1, "completed")).toStdString(), "12/12 轮 · 1200分/1休");  // no grouping

    EXPECT_EQ(HistoryText::outcome(run(1, 1, 25, 0, "completed")).toStdString(), "完成");
    // Only the exact string "completed" counts as finished; a different case, a trailing space or
    // an empty value reads as interrupted.
    for (const char* other : {"stopped", "Completed", "", "completed "})
        EXPECT_EQ(HistoryText::outcome(run(1, 1, 25, 0, other)).toStdString(), "中断") << other;
}

TEST(HistoryTextTest, DatesAreLocalMonthDayAndTimeWithoutAYear) {
    const char* saved = std::getenv("TZ");
    std::string previous = saved ? saved : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EXPECT_EQ(HistoryText::date(1'700'000'000'000).toStdString(), "11/15 06:13");
    EXPECT_EQ(HistoryText::date(1'700'000'039'999).toStdString(), "11/15 06:13");
    EXPECT_EQ(HistoryText::date(1'672'502'400'000).toStdString(), "1/1 00:00");  // 2023-01-01, no year shown
    // TZ belongs to the whole process, so it is put back for later tests. A variable that was
    // unset is removed again, not left empty.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace pomodoro
