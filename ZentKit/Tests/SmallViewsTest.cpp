#include "TestApp.h"

#include "ZentKit/Theme/ZentCloseButton.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentSettingRow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

namespace zent {
namespace {

TEST(SmallViewsTest, ARowWithoutSubtitleHasOnlyItsTitle) {
    test::app();
    ZentSettingRow plain("保留天数", std::nullopt, new QCheckBox);
    EXPECT_EQ(plain.subtitleLabel(), nullptr);
    EXPECT_EQ(plain.findChildren<QLabel*>().size(), 1);
    ZentSettingRow full("保留天数", QStringLiteral("<b>不是富文本</b>"), new QCheckBox);
    ASSERT_NE(full.subtitleLabel(), nullptr);
    EXPECT_EQ(full.subtitleLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(full.subtitleLabel()->wordWrap());
}

TEST(SmallViewsTest, TheCloseButtonReactsOnlyInItsPaddedCircle) {
    test::app();
    int clicks = 0;
    ZentCloseButton button("关闭", [&] { ++clicks; });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 3));  // the outer room
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(7, 7));  // a corner of the 20 by 20 frame
    EXPECT_EQ(clicks, 1);

    EXPECT_FALSE(button.isHovered());
    QTest::mouseMove(&button, QPoint(16, 16));
    EXPECT_TRUE(test::waitUntil([&] { return button.isHovered(); }, 1000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovered());
}

TEST(SmallViewsTest, APlaceholderKeepsItsMinimumHeight) {
    test::app();
    ZentPlaceholder placeholder("暂无记录", "tray.full");
    EXPECT_GE(placeholder.minimumHeight(), 44);
    EXPECT_EQ(placeholder.textLabel()->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace zent
