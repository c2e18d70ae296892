/*
 * Exercises the view of a drawn fortune: the name and colour of its level, copying the poem,
 * closing, and growth with the text. The view gets a result and a close callback, and a counter in
 * that callback tells closing apart from copying. Enter and leave events sent to the poem card
 * drive the copy button's opacity.
 */
#include "CalStyle.h"
#include "FortuneView.h"
#include "PlainButton.h"

#include "ZentKit/Tests/TestApp.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

namespace calendar {
namespace {

using zent::ZentTheme;

TEST(FortuneViewTest, LevelNamesAndColours) {
    zent::test::app();
    struct Case {
        const char* level;
        QString name;
        QColor color;
    };
    // A known level gains the suffix "签", while the unknown "大吉" is returned as it is and in the
    // primary colour.
    for (const Case& c : {Case{"上上", "上上签", ZentTheme::good().current()}, Case{"中上", "中上签", ZentTheme::good().current()},
                          Case{"中", "中签", CalStyle::primaryText().current()}, Case{"中下", "中下签", QColor(224, 164, 0)},
                          Case{"下下", "下下签", QColor(224, 164, 0)}, Case{"大吉", "大吉", CalStyle::primaryText().current()}}) {
        EXPECT_EQ(FortuneView::levelName(c.level), c.name) << c.level;
        EXPECT_EQ(FortuneView::levelColor(c.level).current(), c.color) << c.level;
    }
}

TEST(FortuneViewTest, CopyPutsThePoemOnTheClipboardAndKeepsTheButtonShown) {
    zent::test::app();
    int closed = 0;
    FortuneView view(FortuneResult{"2025-03-01", "【中上】坎宫", "一朝风雨\n万里晴", "中上"}, [&closed] { ++closed; });
    view.show();
    EXPECT_EQ(view.findChild<QLabel*>("fortune-footer")->text(), QStringLiteral("2025-03-01 · 每日一签,抽定不改"));
    EXPECT_EQ(view.findChild<QLabel*>("fortune-level")->text(), QStringLiteral("中上签"));
    EXPECT_EQ(view.findChild<QLabel*>("fortune-mark")->text(), QStringLiteral("▲"));
    EXPECT_EQ(view.copyOpacity(), 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(view.poemCard(), &enter);
    EXPECT_EQ(view.copyOpacity(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.poemCard(), &leave);
    EXPECT_EQ(view.copyOpacity(), 0);

    // Other text goes in first, so the check below cannot pass on what the clipboard already held.
    QGuiApplication::clipboard()->setText("旧内容");
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("一朝风雨\n万里晴"));
    EXPECT_TRUE(view.copied());
    // The pointer has already left the card, so it is the copied state that keeps the button
    // visible.
    EXPECT_EQ(view.copyOpacity(), 1);
    EXPECT_EQ(closed, 0);

    // Return and the close button run the same callback, once each.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(closed, 1);
    QTest::mouseClick(view.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 2);
}

TEST(FortuneViewTest, ALongPoemGrowsTheCardWithinTheWidth) {
    zent::test::app();
    std::string poem;
    // Twelve times ten characters without a line break, so the 120 characters fit only by
    // wrapping.
    for (int i = 0; i < 12; ++i) poem += "长长的签文一句又一句";
    FortuneView shortView(FortuneResult{"d", "h", "一\n二", "中"}, [] {});
    FortuneView longView(FortuneResult{"d", "h", poem, "中"}, [] {});
    shortView.adjustSize();
    longView.adjustSize();
    EXPECT_EQ(longView.width(), 290);
    EXPECT_GT(longView.poemCard()->sizeHint().height(), shortView.poemCard()->sizeHint().height());
}

}  // namespace
}  // namespace calendar
