/*
 * Pins the exact text of token counts, reset times, percentages and the card's lines, and the
 * number read from a typed limit. The short formatters and the limit parser run through tables of
 * boundary values. The composed lines start from the kit's figures and change a few fields between
 * expectations, so the order of those assignments matters: each expectation also rests on what
 * earlier ones left set.
 */
#include "UsageSettings.h"
#include "UsageTestKit.h"
#include "UsageText.h"

#include <gtest/gtest.h>

namespace vibeusage {
namespace {

// The unit follows the unrounded count, so 999,500 reads 1000k and not 1.0M. Thousands round to
// the nearest (1,499 gives 1k, 1,500 gives 2k), but from ten million on the rest is cut:
// 12,900,000 gives 12M.
TEST(UsageTextTest, TokenCounts) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},           {999, "999"},           {1'000, "1k"},          {1'499, "1k"},
        {1'500, "2k"},      {999'499, "999k"},      {999'500, "1000k"},     {1'000'000, "1.0M"},
        {2'340'000, "2.3M"}, {9'999'999, "10.0M"},  {10'000'000, "10M"},    {12'900'000, "12M"},
        {-5, "-5"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(fmtTok(n), QString::fromUtf8(text)) << n;
}

// A missing time gives no text, while zero and negative times still read as one minute. From 60
// minutes on, hours round to the nearest: 89 gives 1, 90 gives 2, and 299 gives 5.
TEST(UsageTextTest, ResetTimes) {
    const std::pair<std::optional<std::int64_t>, const char*> cases[] = {
        {std::nullopt, ""},          {0, "1 分钟后重置"},  {-3, "1 分钟后重置"},  {59, "59 分钟后重置"},
        {60, "1 小时后重置"},         {89, "1 小时后重置"}, {90, "2 小时后重置"},  {299, "5 小时后重置"},
    };
    // -99 only labels a failure of the missing case; no row of the table uses it.
    for (const auto& [minutes, text] : cases) EXPECT_EQ(fmtReset(minutes), QString::fromUtf8(text)) << minutes.value_or(-99);
}

// Values above 100 are not capped, and -0.4 comes out as "0" without a minus sign.
TEST(UsageTextTest, WholePercentRoundsHalvesAwayFromZero) {
    const std::pair<double, const char*> cases[] = {{69.6, "70"}, {69.5, "70"}, {69.49, "69"}, {0.4, "0"}, {-0.4, "0"}, {120, "120"}, {37.5, "38"}};
    for (const auto& [pct, text] : cases) EXPECT_EQ(wholePercent(pct), QString::fromUtf8(text)) << pct;
}

TEST(UsageTextTest, ClaudeLine) {
    ClaudeUsage usage = test::claude(40);
    // A limit of 0 means none is known yet: the line says so in place of the limit but keeps the
    // reset time.
    usage.limit5h = 0;
    usage.resetMin = 45;
    EXPECT_EQ(claudeLine(usage), QStringLiteral("5 小时窗口 1.2M · 峰值数据积累中 · 45 分钟后重置"));

    usage.limit5h = 3'000'000;
    usage.resetMin = 125;
    usage.autoLimit = true;
    EXPECT_EQ(claudeLine(usage), QStringLiteral("5 小时窗口 1.2M / 3.0M(14 天峰值估算) · 2 小时后重置"));
    // The limit is the same as before; autoLimit alone adds or drops the note about the estimate.
    usage.autoLimit = false;
    EXPECT_EQ(claudeLine(usage), QStringLiteral("5 小时窗口 1.2M / 3.0M · 2 小时后重置"));
    usage.resetMin.reset();
    usage.used5h = 0;
    EXPECT_EQ(claudeLine(usage), QStringLiteral("5 小时窗口 0 / 3.0M"));
}

TEST(UsageTextTest, CodexLine) {
    CodexUsage native = test::codex(50);
    native.resetMin = 30;
    native.weekPct = 37.5;
    // The kit also sets used5h to 500,000, which the native line leaves out. The weekly 37.5
    // rounds to 38.
    EXPECT_EQ(codexLine(native), QStringLiteral("5 小时限额 · 30 分钟后重置   每周 38%"));
    native.resetMin.reset();
    native.weekPct.reset();
    EXPECT_EQ(codexLine(native), QStringLiteral("5 小时限额"));

    CodexUsage estimated = test::codex(50);
    estimated.native = false;
    estimated.used5h = 450'000;
    estimated.limit5h = 0;
    estimated.resetMin = 30;
    EXPECT_EQ(codexLine(estimated), QStringLiteral("5 小时窗口 450k · 峰值数据积累中"));  // no reset time here
    // resetMin is still 30 from above, so it is the known limit that brings the reset time into
    // the line.
    estimated.limit5h = 2'000'000;
    EXPECT_EQ(codexLine(estimated), QStringLiteral("5 小时窗口 450k / 2.0M(14 天峰值估算) · 30 分钟后重置"));
    estimated.resetMin.reset();
    EXPECT_EQ(codexLine(estimated), QStringLiteral("5 小时窗口 450k / 2.0M(14 天峰值估算)"));
}

TEST(UsageTextTest, TotalsLine) {
    EXPECT_EQ(totalsLine(2'340'000, 12'900'000), QStringLiteral("今日 2.3M · 近 7 天 12M"));
}

// A draft is filtered first and parsed second. "1,500" loses its comma and reads 1500, but a "1"
// followed by a full-width 2 keeps both characters and gives 0, not 1. The largest signed 64-bit
// value still reads; one more gives 0.
TEST(UsageTextTest, LimitFromDraftKeepsNumericCharactersAndReadsOnlyPlainDecimals) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"12k", 12},
        {"1,500", 1500},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"007", 7},
        {"-5", 5},                       // the sign is not a numeric character
        {"\uFF11\uFF12", 0},             // full-width digits are kept but do not read
        {"1\uFF12", 0},
        {"\u00BD", 0},                   // a vulgar fraction is numeric, but no decimal
        {"3\u00B2", 0},                  // so is a superscript
        {"\U0001D7CF", 0},               // a mathematical digit outside the basic plane
        {"9223372036854775807", 9223372036854775807},
        {"9223372036854775808", 0},      // does not fit
        {"99999999999999999999", 0},
    };
    for (const auto& [draft, limit] : cases) EXPECT_EQ(UsageSettings::limitFromDraft(QString::fromUtf8(draft)), limit) << draft;
}

}  // namespace
}  // namespace vibeusage
