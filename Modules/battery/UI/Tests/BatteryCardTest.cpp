/*
 * Checks what the battery card draws and says, by feeding snapshots through a scripted shell and
 * reading the widgets back. CardRig loads the model first and then shows a card on it; take()
 * pushes a further snapshot through the same load path. Colours are judged by pixels grabbed from
 * the meters and the glyph, so those tests depend on real painting. The glyph test also builds
 * glyphs on their own, without a model.
 */
#include "BatteryTestKit.h"

#include "BatteryCard.h"
#include "BatteryGlyph.h"
#include "BatteryLabels.h"
#include "BatteryRow.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentMeter.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace battery {
namespace {

using test::Rig;
using zent::ZentTheme;

// The base Rig has loaded its first answer by the time the card is made, so the card starts from
// that state. As a member of the derived struct the card is destroyed before the Rig's module,
// whose model it was built on.
struct CardRig : Rig {
    std::unique_ptr<BatteryCard> card;
    explicit CardRig(std::optional<BatterySnapshot> first) : Rig("{}", std::move(first)) {
        card = std::make_unique<BatteryCard>(model());
        card->resize(300, 300);
        card->show();
        settle();
    }
};

// The middle of the meter's level, as drawn.
QColor levelPixel(zent::ZentMeter* meter) {
    // value() is used as a fraction of the width: at 100 pixels wide and 0.05 the level ends at 5
    // and column 2 is read, 2.5 being cut to an int.
    return meter->grab().toImage().pixelColor(static_cast<int>(meter->width() * meter->value() / 2), 3);
}

// What a meter of the same size and value draws in the given tint.
QColor levelPixelIn(zent::ZentMeter* meter, const QColor& tint) {
    // Size and value are taken from the meter under test, so levelPixel picks the same column in
    // both and only the tint can make the colours differ.
    zent::ZentMeter reference(meter->value(), tint);
    reference.resize(meter->size());
    return levelPixel(&reference);
}

void expectNear(const QColor& drawn, const QColor& expected, const char* what) {
    EXPECT_NEAR(drawn.red(), expected.red(), 3) << what;
    EXPECT_NEAR(drawn.green(), expected.green(), 3) << what;
    EXPECT_NEAR(drawn.blue(), expected.blue(), 3) << what;
}

TEST(BatteryCardTest, PlaceholdersBeforeTheFirstSnapshotAndWhenThereIsNothing) {
    CardRig rig(std::nullopt);
    EXPECT_TRUE(rig.card->loadingPlaceholder()->isVisible());
    EXPECT_EQ(rig.card->loadingPlaceholder()->textLabel()->text(), QStringLiteral("读取中…"));
    rig.take(test::snapshot(std::nullopt));
    EXPECT_TRUE(rig.card->emptyPlaceholder()->isVisible());
    EXPECT_EQ(rig.card->emptyPlaceholder()->textLabel()->text(), QStringLiteral("没有检测到电池或蓝牙外设"));
    rig.take(test::snapshot(test::internal(50, "charging")));
    EXPECT_TRUE(rig.card->rowsPage()->isVisible());
    // A null answer later keeps the rows.
    rig.shell->queued["battery.snapshot"].push_back({"null", {}, false});
    rig.model().load();
    rig.settle();
    EXPECT_TRUE(rig.card->rowsPage()->isVisible());
    EXPECT_EQ(rig.card->rows().size(), 1u);
}

TEST(BatteryCardTest, TheMacsRowThenOneRowPerPeripheralWithLinesBetween) {
    CardRig rig(test::snapshot(test::internal(40, "discharging", 91, 200),
                               {{"MX Keys", 64, "keyboard", true}, {"AirPods", 5, "headphones", false}}));
    const auto& rows = rig.card->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->nameLabel()->text(), QStringLiteral("本机电池"));
    // The column is at most 116 points wide; a longer line ends in an ellipsis.
    QLabel* sub = rows[0]->subLabel();
    // 200 minutes read as 3 hours 20. Where the line is cut depends on the font in use, so the
    // expected text is elided with the label's own metrics.
    EXPECT_EQ(sub->text(), QFontMetrics(sub->font()).elidedText(QStringLiteral("剩余 3 小时 20 分 · 健康 91%"), Qt::ElideRight, 116));
    ASSERT_NE(rows[0]->glyph(), nullptr);
    EXPECT_FALSE(rows[0]->glyph()->charging());
    EXPECT_EQ(rows[0]->percent()->number(), "40");
    EXPECT_EQ(rows[1]->nameLabel()->text(), "MX Keys");
    EXPECT_EQ(rows[1]->subLabel(), nullptr);  // online: no sub line
    EXPECT_EQ(static_cast<zent::ZentIconView*>(rows[1]->icon())->name(), "keyboard");
    EXPECT_EQ(std::vector<bool>({rig.card->hasSeparatorAbove(0), rig.card->hasSeparatorAbove(1), rig.card->hasSeparatorAbove(2)}),
              std::vector<bool>({false, true, true}));
}

TEST(BatteryCardTest, WithoutTheMacsBatteryTheFirstPeripheralHasNoLineAbove) {
    CardRig rig(test::snapshot(std::nullopt, {{"Magic Mouse", 90, "mouse", true}, {"Trackpad", 30, "Trackpad", true}}));
    ASSERT_EQ(rig.card->rows().size(), 2u);
    EXPECT_FALSE(rig.card->hasSeparatorAbove(0));
    EXPECT_TRUE(rig.card->hasSeparatorAbove(1));
    // A kind spelled with a capital gets the fallback icon.
    EXPECT_EQ(static_cast<zent::ZentIconView*>(rig.card->rows()[1]->icon())->name(), "battery.75percent");
}

TEST(BatteryCardTest, AnOfflinePeripheralIsFadedWithAGreyMeterAndItsLastLevel) {
    // Both devices stand at 5 percent, so the level alone would give both the same tint and only
    // the online flag can explain the grey.
    CardRig rig(test::snapshot(std::nullopt, {{"AirPods", 5, "headphones", false}, {"MX Master", 5, "mouse", true}}));
    BatteryRow* offline = rig.card->rows()[0];
    BatteryRow* online = rig.card->rows()[1];
    EXPECT_DOUBLE_EQ(offline->opacity(), 0.5);
    EXPECT_DOUBLE_EQ(online->opacity(), 1.0);
    ASSERT_NE(offline->subLabel(), nullptr);
    EXPECT_EQ(offline->subLabel()->text(), QStringLiteral("离线 · 上次电量"));
    EXPECT_EQ(offline->percent()->number(), "5");
    expectNear(levelPixel(offline->meter()), levelPixelIn(offline->meter(), ZentTheme::text3().current()), "offline");
    expectNear(levelPixel(online->meter()), levelPixelIn(online->meter(), ZentTheme::bad().current()), "online");
}

TEST(BatteryCardTest, ADeviceWithOnlyALevelShowsTheLevelWordInPlaceOfThePercentage) {
    // The level word wins although a percent of 20 is present too; the mouse, with no level, keeps
    // its number.
    Peripheral pen{"Pen", 20, "device", true, "low"};
    CardRig rig(test::snapshot(std::nullopt, {pen, {"MX Master", 55, "mouse", true}}));
    ASSERT_EQ(rig.card->rows().size(), 2u);
    EXPECT_EQ(rig.card->rows()[0]->percent()->number(), QStringLiteral("低"));
    EXPECT_EQ(rig.card->rows()[1]->percent()->number(), "55");
    for (auto [level, word] : {std::pair{"critical", "极低"}, {"normal", "中"}, {"high", "高"}, {"full", "满"}})
        EXPECT_EQ(BatteryLabels::levelWord(level), QString::fromUtf8(word)) << level;
}

TEST(BatteryCardTest, ALongNameEndsInAnEllipsisAndMarkupStaysText) {
    CardRig rig(test::snapshot(std::nullopt, {{"<i>K</i> with a name that goes on and on", 50, "keyboard", true}}));
    QLabel* name = rig.card->rows()[0]->nameLabel();
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_TRUE(name->text().startsWith("<i>K</i> with"));
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
    EXPECT_LE(name->width(), BatteryRow::textWidth);
}

TEST(BatteryGlyphTest, LevelWidthTintAndBolt) {
    // Widgets need a QApplication, and the first glyphs here are made before any Rig exists to
    // start one.
    zent::test::app();
    // The level is 18 pixels wide when full and in proportion below: 50 gives 9, and 11 gives
    // 1.98, which the max() in the loop lifts to the 2 pixel minimum that 0 and 10 list directly.
    struct Case {
        std::int64_t percent;
        double width;
        QColor tint;
    } cases[] = {
        {0, 2, ZentTheme::bad().current()},   {10, 2, ZentTheme::bad().current()},
        {11, 1.98, ZentTheme::warn().current()}, {50, 9, ZentTheme::good().current()},
        {100, 18, ZentTheme::good().current()},
    };
    for (const Case& c : cases) {
        BatteryGlyph glyph(c.percent, false);
        EXPECT_NEAR(glyph.levelRect().width(), std::max(2.0, c.width), 1e-9) << c.percent;
        EXPECT_DOUBLE_EQ(glyph.levelRect().left(), 2);
        EXPECT_DOUBLE_EQ(glyph.levelRect().height(), 7);
        // Column 5 lies inside the level only when that is wide enough: from its left edge at 2 a
        // 50 percent level reaches 11, while a minimum one ends at 4.
        if (c.percent >= 50) {
            QImage drawn = glyph.grab().toImage();
            expectNear(drawn.pixelColor(5, 6), c.tint, "level");
        }
    }
    EXPECT_EQ(QSize(26, 12), BatteryGlyph(50, false).size());
    EXPECT_DOUBLE_EQ(BatteryGlyph(50, false).nubRect().left(), 23);

    // The charging row's glyph carries the bolt, in yellow.
    Rig rig("{}", test::snapshot(test::internal(60, "charging")));
    // The Rig has already loaded its snapshot, so the row exists as soon as the card is
    // constructed; grab() renders the glyph without the card being shown.
    BatteryCard card(rig.model());
    BatteryGlyph* glyph = card.rows()[0]->glyph();
    ASSERT_TRUE(glyph->charging());
    QImage drawn = glyph->grab().toImage();
    bool yellow = false;
    QRect bolt = glyph->boltRect().toAlignedRect();
    for (int y = bolt.top(); y <= bolt.bottom() && !yellow; ++y)
        for (int x = bolt.left(); x <= bolt.right() && !yellow; ++x) {
            QColor c = drawn.pixelColor(x, y);
            // White fails on blue and a pure green on red, so one pixel that passes is enough to
            // show the bolt.
            yellow = c.red() > 230 && c.green() > 180 && c.blue() < 80;
        }
    EXPECT_TRUE(yellow);
}

}  // namespace
}  // namespace battery
