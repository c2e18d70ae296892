// The card offscreen: empty states, list height, the two-press clear, row clicks and buttons.
#include "CardRow.h"
#include "ClipCard.h"
#include "ClipTestKit.h"
#include "ZentKit/Icons/ZentIconButton.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace clipboard::test {
namespace {

// The list grows by 42 pixels a row up to six rows: one row gives 42, six give 252, and nine still
// give 252.
TEST(ClipCard, EmptyStatesAndListHeight) {
    ModelRig rig(std::vector<ClipEntry>{});
    ClipCard card(*rig.model);
    // isVisible() is true only when the parents are shown as well, so the visibility checks need
    // the card on screen.
    card.show();
    EXPECT_EQ(card.emptyText()->text(), QStringLiteral("复制内容后将出现在这里"));
    EXPECT_FALSE(card.clearButton()->isVisible());
    // No delay is advanced here: the empty text changes with the query itself, before any reload.
    rig.model->card().setQuery("zz");
    EXPECT_EQ(card.emptyText()->text(), QStringLiteral("无匹配记录"));
    const std::pair<int, int> heights[] = {{1, 42}, {6, 252}, {9, 252}};
    for (auto [n, height] : heights) {
        rig.shell->answers["clip.list"] = listAnswer(rows(n));
        rig.model->card().load();
        // The answer arrives through the event loop, so the loop has to run before the card is
        // looked at.
        zent::test::spin(5);
        EXPECT_EQ(card.list()->height(), height) << n;
        // All nine rows exist even though only six fit; the height is capped, not the number of
        // rows.
        EXPECT_EQ(card.rows().size(), static_cast<std::size_t>(n));
        EXPECT_TRUE(card.clearButton()->isVisible());
    }
}

// Two ways for a broken history to show: a failing list puts the error's own message in place of
// the empty text, while a notice in the stats gets a line of its own.
TEST(ClipCard, AHistoryThatCannotBeOpenedIsShownAsAnErrorAndAReplacedOneIsTold) {
    ModelRig rig(std::vector<ClipEntry>{});
    ClipCard card(*rig.model);
    card.show();
    EXPECT_FALSE(card.noticeLine()->isVisible());
    rig.shell->answers["clip.list"] = {std::nullopt, zent::RPCError(-32603, "剪贴板历史无法打开,新的复制不会被记录"), false};
    rig.model->card().load();
    zent::test::spin(5);
    EXPECT_TRUE(card.emptyState()->isVisible());
    EXPECT_EQ(card.emptyText()->text(), QStringLiteral("剪贴板历史无法打开,新的复制不会被记录"));
    // The next good answer brings the ordinary empty state back.
    rig.shell->answers["clip.list"] = listAnswer({});
    rig.model->card().load();
    zent::test::spin(5);
    EXPECT_EQ(card.emptyText()->text(), QStringLiteral("复制内容后将出现在这里"));

    rig.shell->answers["clip.stats"] =
        reply(R"({"total":0,"images":0,"retentionDays":7,"notice":"剪贴板历史已损坏,已另存为 clipboard.sqlite.broken-5"})");
    // The notice comes with the stats, and nothing here asks for them directly: the "up" event has
    // to make the model fetch them.
    rig.event("up");
    EXPECT_TRUE(card.noticeLine()->isVisible());
    EXPECT_EQ(card.noticeLine()->text(), QStringLiteral("剪贴板历史已损坏,已另存为 clipboard.sqlite.broken-5"));
}

// The first press only arms the button and changes its text; the request goes out on a second
// press while it is armed.
TEST(ClipCard, ClearNeedsASecondPressWithinThreeSeconds) {
    ModelRig rig;
    ClipCard card(*rig.model);
    card.show();
    card.clearButton()->click();
    zent::test::spin(5);
    EXPECT_EQ(card.clearButton()->text(), QStringLiteral("确认清空"));
    // Unconfirmed, the button returns to its first text after exactly 3000 ms, with nothing sent.
    rig.delays.advance(3000);
    EXPECT_EQ(card.clearButton()->text(), QStringLiteral("清空"));
    EXPECT_EQ(rig.shell->count("clip.clear"), 0);

    card.clearButton()->click();  // arm at 0
    rig.delays.advance(1000);
    card.clearButton()->click();  // confirm at 1 s
    EXPECT_EQ(rig.shell->count("clip.clear"), 1);
    EXPECT_EQ(card.clearButton()->text(), QStringLiteral("清空"));
    rig.delays.advance(1000);
    card.clearButton()->click();  // arm again at 2 s: the first timer still ends at 3 s
    EXPECT_TRUE(card.armed());
    // The clock is now 3 s after the first press but only 1 s after the last one, so a second
    // arming can be shorter than three seconds. It ends unconfirmed, and the count of requests
    // stays at one.
    rig.delays.advance(1000);
    EXPECT_FALSE(card.armed());
    EXPECT_EQ(rig.shell->count("clip.clear"), 1);
}

// "清空" takes the theme's text colour, not the desktop's: a dark desktop under the light
// appearance, or a light one under the dark appearance, must not give it the card's own shade.
TEST(ClipCard, ClearTextFollowsTheAppearanceNotTheDesktopPalette) {
    using zent::ZentTheme;
    // The palette and the appearance belong to the whole process. Both are set back after the
    // loop, or later tests would run under the last pair tried here.
    const QPalette desktop = QApplication::palette();
    for (bool dark : {false, true}) {
        ZentTheme::setAppearance(dark ? ZentTheme::Appearance::dark : ZentTheme::Appearance::light);
        QPalette other = desktop;
        // The desktop colour is chosen to be the worst one: black text under the dark appearance,
        // white under the light. A button that took it from the palette would fail the contrast
        // check below.
        other.setColor(QPalette::ButtonText, dark ? Qt::black : Qt::white);
        other.setColor(QPalette::WindowText, dark ? Qt::black : Qt::white);
        QApplication::setPalette(other);
        ModelRig rig;
        ClipCard card(*rig.model);
        card.resize(320, 200);
        card.show();
        zent::test::spin(5);
        QPushButton* clear = card.clearButton();
        ASSERT_EQ(clear->text(), QStringLiteral("清空"));
        // The panel under the card, opaque.
        QColor background = ZentTheme::panelTint().resolve(dark);
        background.setAlpha(255);
        QImage image(clear->size(), QImage::Format_ARGB32);
        image.fill(background);
        // Only the children flag is passed, so the button's window background is not painted over
        // the fill, and the pixels around the text keep the colour they are compared with.
        clear->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The ink is the pixel farthest from the background; it must lie on the readable side.
        int inkLightness = background.lightness();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                int l = QColor(image.pixel(x, y)).lightness();
                if (std::abs(l - background.lightness()) > std::abs(inkLightness - background.lightness())) inkLightness = l;
            }
        // A button that drew nothing would leave the ink at the background's own lightness and
        // fail either check. The margin of 60 is on a scale from 0 to 255.
        if (dark)
            EXPECT_GT(inkLightness, background.lightness() + 60) << "dark: light text on the dark card " << inkLightness << " vs " << background.lightness();
        else
            EXPECT_LT(inkLightness, background.lightness() - 60) << "light: dark text on the light card " << inkLightness << " vs " << background.lightness();
    }
    QApplication::setPalette(desktop);
    ZentTheme::setAppearance(ZentTheme::Appearance::light);
}

// The second entry is pinned and has markup in its preview, which covers the unpin button and the
// plain text format in one go.
TEST(ClipCard, RowsCopyOnClickAndShowTheirButtonsUnderThePointer) {
    std::vector<ClipEntry> listed{textEntry(1, ""), textEntry(2, "<b>钉住</b>", true)};
    ModelRig rig(listed);
    ClipCard card(*rig.model);
    card.resize(320, 200);
    card.show();
    auto rowsNow = card.rows();
    ASSERT_EQ(rowsNow.size(), 2u);
    // An empty preview is shown as a single space, not as an empty label.
    EXPECT_EQ(rowsNow[0]->findChild<QLabel*>("preview")->text(), " ");
    auto* pinnedTitle = rowsNow[1]->findChild<QLabel*>("preview");
    EXPECT_EQ(pinnedTitle->textFormat(), Qt::PlainText);

    // The pointer is used to the end of the test, so the row must survive the pin and delete
    // requests. The scripted list stays the same, and an equal list is no change.
    CardRow* pinned = rowsNow[1];
    EXPECT_FALSE(pinned->showsButtons());
    pinned->setHover(true);
    ASSERT_TRUE(pinned->showsButtons());
    EXPECT_EQ(pinned->pinButton()->icon(), "pin.slash");
    EXPECT_EQ(pinned->pinButton()->toolTip(), QStringLiteral("取消置顶"));
    pinned->pinButton()->click();
    zent::test::spin(5);
    // The button sends the opposite of the row's present state, so a pinned entry asks for false.
    EXPECT_EQ(*rig.shell->lastParams("clip.pin"), zent::JSONValue::parse(R"({"id":2,"pinned":false})"));
    pinned->deleteButton()->click();
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.delete"), zent::JSONValue::parse(R"({"id":2})"));

    rig.shell->answers["clip.copy"] = reply("true");
    // The point lies on the row itself, away from its buttons. The hover set above is still on, so
    // only the copied mark can be what hides the buttons.
    QTest::mouseClick(pinned, Qt::LeftButton, {}, QPoint(60, 20));
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.copy"), zent::JSONValue::parse(R"({"id":2})"));
    EXPECT_TRUE(pinned->showsCopied());
    EXPECT_FALSE(pinned->showsButtons()) << "the mark replaces the buttons under the pointer";
    // The mark ends 900 ms after the copy.
    rig.delays.advance(900);
    EXPECT_FALSE(pinned->showsCopied());
}

TEST(ClipCard, PausedBadgeFollowsTheSetting) {
    ModelRig rig(rows(1), R"({"paused":true})");
    ClipCard card(*rig.model);
    card.show();
    EXPECT_TRUE(card.pausedBadge()->isVisible());
    rig.shell->settings = R"({"paused":false})";
    // Changing the scripted settings alone does nothing; the event makes the model read them
    // again.
    rig.event("settingsChanged");
    EXPECT_FALSE(card.pausedBadge()->isVisible());
}

}  // namespace
}  // namespace clipboard::test
