// What the shell gives back while nothing shows: the font pages that laying out text mapped in
// go, a shown window still draws the same, and the release waits until the last window hides.
#include "ShellMemory.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Tests/TestApp.h"
#include "ZentTesting/SymbolTablePages.h"

#include <QImage>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using zent::test::app;
using zent::test::waitUntil;

namespace {

QImage drawn(QWidget& widget) {
    return widget.grab().toImage();
}

// Lets a timer armed `quiet` ago fire: a later timer on the same loop fires after it.
void runPast(std::chrono::milliseconds quiet) {
    bool passed = false;
    QTimer::singleShot(quiet * 4, [&passed] { passed = true; });
    ASSERT_TRUE(waitUntil([&passed] { return passed; }, 30000));
}

}  // namespace

TEST(ShellMemory, FontPagesGoBackAndShownTextDrawsTheSame) {
    app();
    QLabel shown(QStringLiteral("剪贴板历史 Clipboard 12:45 — 番茄钟"));
    shown.show();
    const QImage before = drawn(shown);
    ASSERT_GT(zent::shell::mappedFontBytes(), 0u) << "laying out text maps the font files it uses";

    zent::shell::releaseIdleMemory();
    EXPECT_EQ(zent::shell::mappedFontBytes(), 0u);
    EXPECT_EQ(drawn(shown), before);
    // Text not drawn before needs glyphs the dropped pages held.
    QLabel fresh(QStringLiteral("设置 截图 日历 电池 共享 笔记 系统监视"));
    fresh.show();
    QLabel reference(fresh.text());
    reference.resize(fresh.size());
    EXPECT_FALSE(drawn(fresh).isNull());
    EXPECT_EQ(drawn(fresh), drawn(reference));
    EXPECT_GT(zent::shell::mappedFontBytes(), 0u);
}

TEST(ShellMemoryDeathTest, AFirstReleaseLeavesTheSymbolTablesOut) {
    const auto [start, end] = zent::testing::symbolTablesOfLibc();
    if (start == end) GTEST_SKIP() << "no libc.so.6 mapped: another C library";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own: nothing given back yet
    EXPECT_EXIT(
        {
            app();
            zent::testing::releaseOnceThenCheckTheSymbolTables(zent::shell::releaseIdleMemory);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ShellMemory, FontEnginesGoAndTextDrawsTheSameAfter) {
    app();
    zent::shell::releaseIdleMemoryAndFonts();
    const std::vector<std::string> kept = zent::shell::mappedFontFiles();
    // Bold, which no other text here uses: its files are opened for this label alone.
    QLabel shown(QStringLiteral("日历 待办 番茄钟 Clipboard 12:45"));
    QFont bold = shown.font();
    bold.setBold(true);
    shown.setFont(bold);
    shown.show();
    const QImage before = drawn(shown);
    ASSERT_GT(zent::shell::mappedFontFiles().size(), kept.size()) << "a font engine maps the files it reads glyphs from";

    shown.hide();
    zent::shell::releaseIdleMemory();
    EXPECT_GT(zent::shell::mappedFontFiles().size(), kept.size()) << "the quick release keeps the font engines";
    zent::shell::releaseIdleMemoryAndFonts();
    EXPECT_EQ(zent::shell::mappedFontFiles(), kept) << "the label's font engines are not kept";
    shown.show();
    EXPECT_EQ(drawn(shown), before);
    EXPECT_GT(zent::shell::mappedFontFiles().size(), kept.size());
}

TEST(ShellMemory, IconShapesGoWithTheFontsAndIconsDrawTheSameAfter) {
    app();
    // Drawn as the panel's cards draw them: in a view, filled and stroked.
    zent::ZentIconView view("calendar", 32, 1.6, true);
    view.resize(40, 40);
    view.show();
    const QImage before = drawn(view);
    const QImage sheet = zent::ZentIcon::image("gearshape", 64, 2);
    ASSERT_TRUE(zent::ZentIcon::isCached("calendar") && zent::ZentIcon::isCached("gearshape"));

    zent::shell::releaseIdleMemory();
    EXPECT_TRUE(zent::ZentIcon::isCached("calendar")) << "the quick release keeps them";
    zent::shell::releaseIdleMemoryAndFonts();
    EXPECT_FALSE(zent::ZentIcon::isCached("calendar"));
    EXPECT_FALSE(zent::ZentIcon::isCached("gearshape"));
    view.update();
    EXPECT_EQ(drawn(view), before);
    EXPECT_EQ(zent::ZentIcon::image("gearshape", 64, 2), sheet);
}

TEST(ShellMemory, ReleasesOnlyOnceTheLastWindowHid) {
    app();
    constexpr auto quiet = 50ms;
    QWidget panel, other;
    panel.show();
    other.show();
    int released = 0;
    zent::shell::IdleMemoryRelease release(quiet, [&released] { ++released; });
    runPast(quiet);
    EXPECT_EQ(released, 0) << "the start-up release waits while a window shows";

    other.hide();
    runPast(quiet);
    EXPECT_EQ(released, 0) << "the panel still shows";

    panel.hide();
    EXPECT_TRUE(waitUntil([&released] { return released == 1; }, 30000));
    runPast(quiet);
    EXPECT_EQ(released, 1) << "once per hide, not again and again";

    panel.show();
    panel.hide();
    EXPECT_TRUE(waitUntil([&released] { return released == 2; }, 30000));
}

TEST(ShellMemory, ReleasesAgainWhenAskedOnceNothingShows) {
    app();
    constexpr auto quiet = 50ms;
    int released = 0;
    zent::shell::IdleMemoryRelease release(quiet, [&released] { ++released; });
    ASSERT_TRUE(waitUntil([&released] { return released == 1; }, 30000));
    release.again();
    EXPECT_TRUE(waitUntil([&released] { return released == 2; }, 30000));

    QWidget panel;
    panel.show();
    release.again();
    runPast(quiet);
    EXPECT_EQ(released, 2) << "not while a window shows";
    panel.hide();
    EXPECT_TRUE(waitUntil([&released] { return released == 3; }, 30000));

    // Asked again and again, the release that is due is not put off.
    QTimer asking;
    QObject::connect(&asking, &QTimer::timeout, [&release] { release.again(); });
    asking.start(quiet / 5);
    EXPECT_TRUE(waitUntil([&released] { return released >= 4; }, 30000));
}

TEST(ShellMemory, ReleasesAfterStartUpWhenNothingShowsOrOnlyAfterAHideIfTold) {
    app();
    int released = 0, afterHides = 0;
    zent::shell::IdleMemoryRelease release(50ms, [&released] { ++released; });
    zent::shell::IdleMemoryRelease afterAHide(50ms, [&afterHides] { ++afterHides; },
                                              zent::shell::IdleMemoryRelease::First::afterAHide);
    EXPECT_TRUE(waitUntil([&released] { return released == 1; }, 30000));
    runPast(50ms);
    EXPECT_EQ(afterHides, 0);
    QWidget panel;
    panel.show();
    panel.hide();
    EXPECT_TRUE(waitUntil([&afterHides] { return afterHides == 1; }, 30000));
}
