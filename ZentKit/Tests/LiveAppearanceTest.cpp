/*
 * Checks that colours follow a change of appearance while widgets are alive. The first test
 * compares whole kit views through liveSwitchReport; the others look at single labels and at
 * followAppearance directly. Appearance and application palette belong to the whole process, so
 * each test ends by putting back what it changed.
 */
#include "LiveAppearanceCheck.h"
#include "TestApp.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace zent {
namespace {

using Appearance = ZentTheme::Appearance;

// An empty report means that the switched and the fresh view match both ways; otherwise the
// failure prints the differing widgets.
TEST(LiveAppearanceTest, KitViewsTakeTheNewColoursAtOnce) {
    test::app();
    const std::pair<const char*, test::ViewBuilder> views[] = {
        {"placeholder", [] { return std::make_unique<ZentPlaceholder>(QStringLiteral("没有检测到电池"), "battery.0percent"); }},
        {"setting row", [] { return std::make_unique<ZentSettingRow>(QStringLiteral("开机启动"), QStringLiteral("登录后自动运行"), new QCheckBox); }},
        {"themed labels", [] {
             auto box = std::make_unique<QWidget>();
             auto* column = new QVBoxLayout(box.get());
             column->addWidget(ZentText::plainLabel(QStringLiteral("运行中"), ZentText::font(11), ZentTheme::text2()));
             auto* recoloured = ZentText::plainLabel(QStringLiteral("刚刚"), ZentText::font(11), ZentTheme::text3());
             ZentText::setColor(recoloured, ZentTheme::bad());  // the later theme colour wins
             column->addWidget(recoloured);
             return box;
         }},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(test::liveSwitchReport(build), "") << name;
}

TEST(LiveAppearanceTest, AFixedColourStaysFixedAndFollowersEndWithTheirOwner) {
    test::app();
    ZentTheme::setAppearance(Appearance::light);
    QLabel label;
    ZentText::setColor(&label, ZentTheme::text2());
    ZentText::setColor(&label, QColor(Qt::white));  // text on an accent fill, in both appearances
    int applied = 0;
    {
        QObject owner;
        // The callback is expected to run once on registering, which makes the count 1 before any
        // switch.
        followAppearance(&owner, [&] { ++applied; });
        EXPECT_EQ(applied, 1);
        ZentTheme::setAppearance(Appearance::dark);
        EXPECT_EQ(applied, 2);
        ZentTheme::setAppearance(Appearance::dark);  // no turn, no work
        EXPECT_EQ(applied, 2);
    }
    // The owner is gone by now, so this real turn to light must leave the count at 2.
    ZentTheme::setAppearance(Appearance::light);
    EXPECT_EQ(applied, 2);
    // White replaced a theme colour on this label and has to survive both turns, to dark and back
    // to light.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::white));
    ZentTheme::setAppearance(Appearance::system);
}

TEST(LiveAppearanceTest, UnderTheSystemAppearanceAPaletteChangeTurnsTheColours) {
    test::app();
    ZentTheme::setAppearance(Appearance::system);
    const QPalette before = QApplication::palette();
    // The test needs a light start: from a dark palette, the change below would turn nothing and
    // prove nothing.
    ASSERT_FALSE(ZentTheme::isDark());
    QLabel label;
    ZentText::setColor(&label, ZentTheme::text2());
    QPalette dark = before;
    // The window colour alone is darkened, and that must be enough for the label to take its dark
    // colour.
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    QApplication::setPalette(dark);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), ZentTheme::text2().dark);
    // Restores the shared palette and at the same time tests the way back.
    QApplication::setPalette(before);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), ZentTheme::text2().light);
}

}  // namespace
}  // namespace zent
