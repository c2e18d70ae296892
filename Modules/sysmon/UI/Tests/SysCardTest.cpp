/*
 * Checks what the card draws for given samples. Each rig builds a model that has taken a sample,
 * puts a shown card over it and lets it settle; take() then sends another sample through the
 * model, so the card is reached by the same path as in use. Texts are read from the labels, text
 * colours from their palettes, the meter's colour from drawn pixels and the core bars from their
 * geometry.
 */
#include "SysTestKit.h"

#include "CoreBars.h"
#include "StatRow.h"
#include "SysCard.h"
#include "SysFigures.h"

#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentMeter.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace sysmon {
namespace {

using test::Rig;
using zent::ZentTheme;

QColor textColor(QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// A card over a model that has taken `s`.
struct CardRig : Rig {
    std::unique_ptr<SysCard> card;
    // The base takes the sample before the card exists, so the card must draw what the model
    // already holds. With nullopt the model starts without one.
    explicit CardRig(std::optional<SysSnapshot> s = test::sample()) : Rig("{}", s) {
        card = std::make_unique<SysCard>(model());
        card->resize(300, 400);
        card->show();
        settle();
    }
    void take(const SysSnapshot& s) {
        // Queued for the next request, so load() has to follow directly.
        shell->queued["sys.snapshot"].push_back(test::replyWith(s));
        model().load();
        settle();
    }
};

TEST(SysCardTest, ShowsOnlyThePlaceholderUntilTheFirstSample) {
    CardRig rig(std::nullopt);
    EXPECT_TRUE(rig.card->placeholder()->isVisible());
    EXPECT_EQ(rig.card->placeholder()->textLabel()->text(), QStringLiteral("读取中…"));
    EXPECT_FALSE(rig.card->figures()->isVisible());
    rig.take(test::sample());
    EXPECT_FALSE(rig.card->placeholder()->isVisible());
    EXPECT_TRUE(rig.card->figures()->isVisible());
    // A later failure does not bring the placeholder back.
    rig.shell->queued["sys.snapshot"].push_back(test::failure());
    // The model keeps its last sample when a request fails, so the card has no reason to go back.
    rig.model().load();
    rig.settle();
    EXPECT_TRUE(rig.card->figures()->isVisible());
}

TEST(SysCardTest, WritesTheFiguresAsTheCardWordsThem) {
    CardRig rig;
    EXPECT_EQ(rig.card->cpuRow()->valueLabel()->text(), "37%");
    EXPECT_EQ(rig.card->cpuRow()->titleLabel()->text(), QStringLiteral("处理器"));
    EXPECT_FALSE(rig.card->cpuRow()->subLabel()->isVisible());
    EXPECT_EQ(rig.card->memoryBar()->row()->subLabel()->text(), "12.0 GB / 16.0 GB");
    EXPECT_EQ(rig.card->memoryBar()->row()->valueLabel()->text(), "75%");
    // The meter takes a fraction from 0 to 1, while the label beside it shows percent.
    EXPECT_DOUBLE_EQ(rig.card->memoryBar()->meter()->value(), 0.75);
    EXPECT_EQ(rig.card->rxLabel()->titleLabel()->text(), "1.5 KB/s");
    EXPECT_EQ(rig.card->txLabel()->titleLabel()->text(), "0 B/s");
    EXPECT_EQ(rig.card->uptimeLabel()->text(), QStringLiteral("已运行 3天4小时"));

    ASSERT_EQ(rig.card->diskBars().size(), 2u);
    EXPECT_EQ(rig.card->diskBars()[0]->row()->titleLabel()->text(), "Samsung SSD 980 PRO 1TB");
    EXPECT_EQ(rig.card->diskBars()[1]->row()->titleLabel()->text(), QStringLiteral("备份盘"));
    EXPECT_EQ(rig.card->diskBars()[1]->row()->subLabel()->text(), "900.0 GB / 1000.0 GB");
    EXPECT_EQ(rig.card->diskBars()[1]->row()->titleLabel()->textFormat(), Qt::PlainText);

    SysSnapshot fewer = test::sample();
    // The number of bars has to follow the sample down as well as up: from two to one, then to
    // none.
    fewer.disks.pop_back();
    // A disk's name comes from outside and must be shown as written, not read as markup.
    fewer.disks[0].name = "<b>Data</b>";
    rig.take(fewer);
    ASSERT_EQ(rig.card->diskBars().size(), 1u);
    EXPECT_EQ(rig.card->diskBars()[0]->row()->titleLabel()->text(), "<b>Data</b>");
    fewer.disks.clear();
    rig.take(fewer);
    EXPECT_TRUE(rig.card->diskBars().empty());
}

// 71.6 and 71.9 both read "72%" but keep the normal colours, while 72.0 has the same text in the
// warning colour. In the same way 87.9 reads "88%" and is not yet bad.
TEST(SysCardTest, ColoursFollowTheUnroundedValue) {
    struct Case {
        double value;
        QString text;
        QColor textColour, barColour;
    } cases[] = {
        {71.6, "72%", ZentTheme::primary().current(), ZentTheme::accent().current()},
        {71.9, "72%", ZentTheme::primary().current(), ZentTheme::accent().current()},
        {72.0, "72%", ZentTheme::warn().current(), ZentTheme::warn().current()},
        {87.9, "88%", ZentTheme::warn().current(), ZentTheme::warn().current()},
        {88.0, "88%", ZentTheme::bad().current(), ZentTheme::bad().current()},
        {0.5, "1%", ZentTheme::primary().current(), ZentTheme::accent().current()},
    };
    for (const Case& c : cases) {
        CardRig rig(test::sample(c.value));
        EXPECT_EQ(rig.card->cpuRow()->valueLabel()->text(), c.text) << c.value;
        EXPECT_EQ(textColor(rig.card->cpuRow()->valueLabel()), c.textColour) << c.value;
        EXPECT_EQ(SysFigures::barColor(c.value).current(), c.barColour) << c.value;
    }
}

TEST(SysCardTest, MemoryTextAndMeterShareTheTint) {
    for (auto [percent, colour] : {std::pair{87, ZentTheme::warn().current()}, std::pair{88, ZentTheme::bad().current()},
                                   std::pair{10, ZentTheme::primary().current()}}) {
        SysSnapshot s = test::sample();
        s.memPercent = percent;
        CardRig rig(s);
        EXPECT_EQ(textColor(rig.card->memoryBar()->row()->valueLabel()), colour) << percent;
        // Takes the colour from the drawn meter, since its tint cannot be read from a palette.
        QImage meter = rig.card->memoryBar()->meter()->grab().toImage();
        // Close to the left end, where the bar is filled even at 10 %.
        QColor drawn = meter.pixelColor(5, 3);
        // Below 72 the text and the bar part ways, primary for one and accent for the other; from
        // 72 on they share a colour.
        QColor expected = percent < 72 ? ZentTheme::accent().current() : colour;
        EXPECT_NEAR(drawn.red(), expected.red(), 2) << percent;
        EXPECT_NEAR(drawn.green(), expected.green(), 2) << percent;
    }
}

TEST(SysCardTest, CoreBarsStandOnTheRowWithASliverForIdleCores) {
    SysSnapshot s = test::sample();
    // Idle, full, ordinary and beyond the range, in that order; the checks below use these
    // positions.
    s.cores = {0, 100, 41.2, 150};
    CardRig rig(s);
    CoreBars* bars = rig.card->coreBars();
    ASSERT_EQ(bars->values().size(), 4u);
    EXPECT_EQ(bars->height(), 22);
    // An idle core still gets 6 % of the row, 0.06 × 22 = 1.32, so that its place stays visible.
    EXPECT_NEAR(bars->barRect(0).height(), 1.32, 1e-9);
    EXPECT_DOUBLE_EQ(bars->barRect(0).bottom(), 22);
    EXPECT_DOUBLE_EQ(bars->barRect(1).height(), 22);
    EXPECT_DOUBLE_EQ(bars->barRect(3).height(), 22);  // over 100 % stays in the row
    // Equal shares, 2 points apart.
    EXPECT_NEAR(bars->slotRect(1).left() - bars->slotRect(0).right(), 2, 1e-9);
    // The last slot ends at the widget's edge. Four slots share the width less three gaps: 286
    // wide would give (286 − 6) / 4 = 70 each.
    EXPECT_NEAR(bars->slotRect(3).right(), bars->width(), 1e-9);
    EXPECT_EQ(bars->helpAt(bars->slotRect(2).center()), QStringLiteral("核 3:41%"));
    // One point past the first slot is the middle of the gap, which belongs to no core and so has
    // no help.
    EXPECT_EQ(bars->helpAt(QPointF(bars->slotRect(0).right() + 1, 10)), QString());
}

}  // namespace
}  // namespace sysmon
