/*
 * Checks what the usage card displays for scripted snapshots. Each model test builds a rig around
 * an initial snapshot, puts a card on the rig's model and reads the card's child widgets. To
 * change the data later, a test first scripts the next "usage.snapshot" answer and then delivers
 * "changed", which makes the model fetch it. Visibility is checked on cards that have been shown,
 * since Qt reports the children of a hidden parent as not visible. The last test measures DimText
 * alone.
 */
#include "UsageTestKit.h"

#include "DimText.h"
#include "UsageCard.h"
#include "UsageRow.h"

#include "ZentKit/Theme/ZentMeter.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace vibeusage {
namespace {

using test::ModelRig;
using test::snapshot;
using zent::ZentTheme;

// Reads the colour from the label's palette, so a tint applied in another way would not be seen
// here.
QColor textColor(QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

TEST(UsageCardTest, PlaceholderUntilTheFirstSnapshot) {
    ModelRig rig(std::nullopt);
    UsageCard card(*rig.model);
    card.show();
    EXPECT_TRUE(card.placeholder()->isVisible());
    EXPECT_EQ(card.placeholder()->textLabel()->text(), QStringLiteral("正在读取用量…"));
    EXPECT_FALSE(card.blocks()->isVisible());

    // The backend answers before its first scan has finished: nothing is known yet, so the
    // card does not claim that no usage was found.
    UsageSnapshot beforeFirstScan;
    // The answer has to be scripted before the event, because the event is what starts the fetch
    // that uses it.
    rig.answerNext("usage.snapshot", test::replyWith(beforeFirstScan));
    rig.event("changed");
    EXPECT_TRUE(card.placeholder()->isVisible());
    EXPECT_FALSE(card.claudeRow()->notDetectedText()->isVisible());

    rig.answerNext("usage.snapshot", test::replyWith(snapshot()));
    rig.event("changed");
    EXPECT_FALSE(card.placeholder()->isVisible());
    EXPECT_TRUE(card.blocks()->isVisible());
}

TEST(UsageCardTest, BlocksShowTheFiguresOfBothTools) {
    // Only the two percentages are chosen here; the other figures are the kit's defaults.
    UsageSnapshot snap = snapshot(40, 20);
    ModelRig rig(snap);
    UsageCard card(*rig.model);
    card.show();

    UsageRow* claude = card.claudeRow();
    EXPECT_EQ(claude->nameLabel()->text(), QStringLiteral("Claude Code"));
    EXPECT_EQ(claude->pctLabel()->text(), QStringLiteral("40%"));
    EXPECT_TRUE(claude->meter()->isVisible());
    EXPECT_DOUBLE_EQ(claude->meter()->value(), 0.4);
    EXPECT_EQ(claude->statusText()->text(), QStringLiteral("5 小时窗口 1.2M / 3.0M(14 天峰值估算) · 2 小时后重置"));
    // Millions are cut rather than rounded: a week of 12,900,000 tokens reads 12M, and 2,340,000
    // today reads 2.3M.
    EXPECT_EQ(claude->totalsText()->text(), QStringLiteral("今日 2.3M · 近 7 天 12M"));
    EXPECT_FALSE(claude->notDetectedText()->isVisible());

    UsageRow* codex = card.codexRow();
    EXPECT_EQ(codex->nameLabel()->text(), QStringLiteral("Codex"));
    EXPECT_EQ(codex->pctLabel()->text(), QStringLiteral("20%"));
    EXPECT_EQ(codex->statusText()->text(), QStringLiteral("5 小时限额 · 30 分钟后重置   每周 38%"));
    // Thousands are rounded: 1,500 reads 2k. The unit is chosen before the rounding, so 999,500
    // reads 1000k and not 1M.
    EXPECT_EQ(codex->totalsText()->text(), QStringLiteral("今日 2k · 近 7 天 1000k"));

    // The percentage follows the name instead of sitting at the far edge.
    EXPECT_LT(claude->pctLabel()->x() - claude->nameLabel()->geometry().right(), 12);
}

// The colour changes at exactly 70 and 90, compared before rounding: 69.6 is shown as 70% but
// keeps the good colour, and 89.9 is shown as 90% but is still a warning. The meter takes the
// percentage divided by 100 and stops at 1, so 120 reads "120%" over a full bar.
TEST(UsageCardTest, TintAndMeterFollowTheUnroundedPercentage) {
    struct Case {
        double pct;
        const char* shown;
        QColor tint;
        double meter;
    } cases[] = {
        {69.6, "70%", ZentTheme::good().current(), 0.696},
        {70.0, "70%", ZentTheme::warn().current(), 0.70},
        {89.9, "90%", ZentTheme::warn().current(), 0.899},
        {90.0, "90%", ZentTheme::bad().current(), 0.90},
        {120, "120%", ZentTheme::bad().current(), 1.0},
        {100, "100%", ZentTheme::bad().current(), 1.0},
        {0, "0%", ZentTheme::good().current(), 0.0},
    };
    for (const Case& c : cases) {
        ModelRig rig(snapshot(c.pct, c.pct));
        UsageCard card(*rig.model);
        for (UsageRow* row : {card.claudeRow(), card.codexRow()}) {
            EXPECT_EQ(row->pctLabel()->text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(textColor(row->pctLabel()), c.tint) << c.pct;
            EXPECT_DOUBLE_EQ(row->meter()->value(), c.meter) << c.pct;
        }
    }
}

TEST(UsageCardTest, AnUndetectedToolShowsOnlyItsNameAndTheMessage) {
    // Both tools keep a percentage although they are not detected, so the checks below prove that
    // the detected flag alone hides the figures.
    UsageSnapshot snap = snapshot(55, 66);
    snap.claude.detected = false;
    snap.codex.detected = false;
    ModelRig rig(snap);
    UsageCard card(*rig.model);
    card.show();
    const std::pair<UsageRow*, QString> rows[] = {
        {card.claudeRow(), QStringLiteral("未检测到 Claude Code 使用记录")},
        {card.codexRow(), QStringLiteral("未检测到 Codex CLI 使用记录")},
    };
    for (const auto& [row, message] : rows) {
        EXPECT_FALSE(row->pctLabel()->isVisible());
        EXPECT_TRUE(row->notDetectedText()->isVisible());
        EXPECT_EQ(row->notDetectedText()->text(), message);
        EXPECT_FALSE(row->meter()->isVisible());
        EXPECT_FALSE(row->statusText()->isVisible());
        EXPECT_FALSE(row->totalsText()->isVisible());
    }

    // Detected again: the block comes back whole.
    rig.answerNext("usage.snapshot", test::replyWith(snapshot(55, 66)));
    rig.event("changed");
    EXPECT_TRUE(card.claudeRow()->meter()->isVisible());
    EXPECT_FALSE(card.claudeRow()->notDetectedText()->isVisible());
    EXPECT_EQ(card.claudeRow()->pctLabel()->text(), QStringLiteral("55%"));
}

// The Claude block starts without a percentage, while the Codex block starts at 80 and loses it
// later. That covers both the first display and the update.
TEST(UsageCardTest, WithoutAPercentageTheMeterIsEmptyAndFaint) {
    ModelRig rig(snapshot(std::nullopt, 80));
    UsageCard card(*rig.model);
    card.show();
    UsageRow* claude = card.claudeRow();
    EXPECT_FALSE(claude->pctLabel()->isVisible());
    EXPECT_TRUE(claude->meter()->isVisible());
    EXPECT_DOUBLE_EQ(claude->meter()->value(), 0);

    // From a percentage to none: the old value must not linger.
    rig.answerNext("usage.snapshot", test::replyWith(snapshot(std::nullopt, std::nullopt)));
    rig.event("changed");
    EXPECT_FALSE(card.codexRow()->pctLabel()->isVisible());
    EXPECT_DOUBLE_EQ(card.codexRow()->meter()->value(), 0);
}

TEST(UsageCardTest, DimTextWrapsWithTwoPointsBetweenLines) {
    // No rig is built here, and a QWidget needs the application object to exist first.
    zent::test::app();
    DimText text;
    // One script throughout, so that every line is as high as the first.
    text.setText(QStringLiteral("未检测到使用记录未检测到使用记录未检测到使用记录"));
    int oneLine = text.heightForWidth(2000);
    int narrow = text.heightForWidth(40);
    EXPECT_GE(oneLine, QFontMetrics(text.font()).height());
    // Two lines take 2h + 2, which falls short of 3h, so passing this needs at least three lines.
    EXPECT_GT(narrow, 3 * oneLine);
    // n lines of height h take n*h + 2*(n-1), and adding 2 makes that n*(h+2). With h = 15 and
    // four lines, 66 + 2 = 68 = 4*17, so the remainder is 0 only when each gap is 2.
    EXPECT_EQ((narrow + 2) % (oneLine + 2), 0) << narrow << " " << oneLine;
}

}  // namespace
}  // namespace vibeusage
