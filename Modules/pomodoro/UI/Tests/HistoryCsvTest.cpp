/*
 * Pins the CSV export of the timer history: how one field is quoted, then a whole export with its
 * header, rows and suggested file name. Dates are expected in the test zone, and lines end in
 * CRLF.
 */
#include "HistoryCsv.h"

#include "TestZone.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace pomodoro {
namespace {

using test::zone;

TEST(HistoryCsvTest, FieldsAreQuotedOnlyWhereTheyMustBe) {
    // The two rules stack: "+1,2" first gets the apostrophe for its leading sign, then quotes for
    // its comma, so the apostrophe ends up inside them. In "a-b" the minus isn't leading, so
    // nothing changes.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"学习", "学习"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"=SUM(A1)", "'=SUM(A1)"},           // not run as a formula
        {"+1,2", "\"'+1,2\""},
        {"-x", "'-x"},
        {"@cmd", "'@cmd"},
        {"a-b", "a-b"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HistoryCsv::field(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(HistoryCsvTest, OneRowPerRunWithMinutesAndOutcome) {
    const std::int64_t start = QDateTime(QDate(2026, 12, 14), QTime(9, 5), zone).toMSecsSinceEpoch();
    // Planned is work minutes times rounds planned (25 × 4 = 100, 30 × 1 = 30), actual is work
    // minutes times rounds done.
    const std::vector<PomoHistoryItem> history = {
        {"读书, \"第一章\"", "multi", 25, 5, 4, 4, start, start + 7'200'000, "completed"},
        {"专注", "single", 30, 5, 1, 0, start - 86'400'000, start - 86'000'000, "stopped"},
    };
    const QByteArray csv = HistoryCsv::of(history, zone);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(csv.mid(3)),
              QStringLiteral("date,label,planned,actual,completed\r\n"
                             "2026-12-14 09:05,\"读书, \"\"第一章\"\"\",100,100,true\r\n"
                             "2026-12-13 09:05,专注,30,0,false\r\n"));
    EXPECT_EQ(QString::fromUtf8(HistoryCsv::of({}, zone).mid(3)), QStringLiteral("date,label,planned,actual,completed\r\n"));
    EXPECT_EQ(HistoryCsv::suggestedName(start, zone), QStringLiteral("番茄钟记录-20261214.csv"));
}

}  // namespace
}  // namespace pomodoro
