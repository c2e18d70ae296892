/*
 * Pins down text formatting, colour parsing and clamping with tables of inputs and expected
 * results. The tables sit mostly on the edges, just below and at a change of unit, and on
 * negative, NaN or malformed input. Only the appearance test touches shared state, and it sets
 * that back to `system` at its end.
 */
#include "TestApp.h"

#include "ZentKit/Theme/ZentFormat.h"
#include "ZentKit/Theme/ZentLiteralLabel.h"
#include "ZentKit/Theme/ZentMeter.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QKeySequence>

#include <cmath>

namespace zent {
namespace {

TEST(ZentLiteralLabelTest, EveryAmpersandStaysVisibleAndNoneIsAMnemonic) {
    // Qt takes a single ampersand as a mnemonic mark and a doubled one as a literal, so each is
    // doubled: the two in "a && b" become four.
    const std::pair<const char*, const char*> cases[] = {
        {"R&D 周会", "R&&D 周会"}, {"&", "&&"}, {"a && b", "a &&&& b"}, {"无", "无"}, {"", ""}};
    for (auto [text, label] : cases) {
        EXPECT_EQ(zent::literalLabel(QString::fromUtf8(text)), QString::fromUtf8(label)) << text;
        EXPECT_TRUE(QKeySequence::mnemonic(zent::literalLabel(QString::fromUtf8(text))).isEmpty()) << text;
    }
}

TEST(ZentFormatTest, Bytes) {
    // Plain bytes lose their fraction. The unit is chosen before rounding, so 1048575 stays in KB
    // and rounds up to 1024. One decimal is shown for 1.5 KB but none for 100 KB, and TB is the
    // last unit, so larger values just grow.
    const std::pair<double, const char*> cases[] = {
        {0, "0 B"}, {1023.9, "1023 B"}, {-5, "-5 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {102400, "100 KB"},
        {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {std::pow(1024.0, 5), "1024 TB"}, {3.5 * 1024 * 1024 * 1024, "3.5 GB"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(ZentFormat::bytes(value), QString::fromUtf8(text)) << value;
    EXPECT_EQ(ZentFormat::rate(2048), QStringLiteral("2.0 KB/s"));
}

TEST(ZentFormatTest, Duration) {
    // At most two units are shown and the rest is cut off: 90061 is 86400 + 3600 + 61, which gives
    // one day and one hour.
    const std::pair<double, const char*> cases[] = {
        {-3, "0秒"}, {std::nan(""), "0秒"}, {59.9, "59秒"}, {60, "1分钟"}, {3599, "59分钟"}, {3600, "1小时0分"},
        {3725, "1小时2分"}, {86399, "23小时59分"}, {86400, "1天0小时"}, {90061, "1天1小时"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(ZentFormat::duration(value), QString::fromUtf8(text)) << value;
}

TEST(ZentFormatTest, Compact) {
    // From 1000 on there is one decimal, 15300 / 1000 = 15.3. Negative values get no unit,
    // whatever their size.
    const std::pair<double, const char*> cases[] = {
        {999.9, "999"}, {1000, "1.0K"}, {15300, "15.3K"}, {2500000, "2.5M"}, {3e9, "3.0B"}, {-5000, "-5000"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(ZentFormat::compact(value), QString::fromUtf8(text)) << value;
}

TEST(ZentThemeTest, HexColoursAndTheGrayFallback) {
    QColor green(0x34, 0xC7, 0x59);
    // Spaces and tabs around the text are dropped, but a newline is not, as the rejected list
    // shows.
    for (const char* text : {"34C759", "#34c759", "  #34C759\t"}) EXPECT_EQ(ZentTheme::color(text), green) << text;
    for (const char* text : {"#FFF", "##34C759", "34C75G", "", "\n#34C759", "#34C759\n", "-34C75"})
        EXPECT_EQ(ZentTheme::color(text), ZentTheme::gray()) << text;
    // The integer reader's quirks: a plus sign, and a minus before zeros only.
    EXPECT_EQ(ZentTheme::color("+34C75"), QColor(0x03, 0x4C, 0x75));
    // The sign takes one of the six places and leaves five digits: "+34C75" reads as 0x034C75.
    // "-00000" is zero and so black, while "-34C75" above is negative and falls back to gray.
    EXPECT_EQ(ZentTheme::color("-00000"), QColor(0, 0, 0));
}

TEST(ZentThemeTest, ColoursFollowTheAppearance) {
    test::app();
    ZentTheme::setAppearance(ZentTheme::Appearance::dark);
    EXPECT_EQ(ZentTheme::accent().current(), QColor(0x0A, 0x84, 0xFF));
    ZentTheme::setAppearance(ZentTheme::Appearance::light);
    EXPECT_EQ(ZentTheme::accent().current(), QColor(0x00, 0x7A, 0xFF));
    // QColor stores alpha as an integer, so 0.6 may come back slightly off.
    EXPECT_NEAR(ZentTheme::text2().current().alphaF(), 0.6, 0.01);
    EXPECT_EQ(ZentTheme::warn().light, ZentTheme::warn().dark);
    EXPECT_EQ(ZentTheme::panelTint().light.alpha(), 0);
    ZentTheme::setAppearance(ZentTheme::Appearance::system);
}

TEST(ZentMeterTest, FractionIsClampedAndNaNFillsTheBar) {
    EXPECT_EQ(ZentMeter::fraction(1.7), 1);
    EXPECT_EQ(ZentMeter::fraction(-0.2), 0);
    EXPECT_EQ(ZentMeter::fraction(0.5), 0.5);
    EXPECT_EQ(ZentMeter::fraction(std::nan("")), 1);
}

}  // namespace
}  // namespace zent
