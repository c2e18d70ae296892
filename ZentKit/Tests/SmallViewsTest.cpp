/*
 * Builds small widgets and checks what they expose: labels, click counts, hover and focus state,
 * and the pixels they paint. Tests that send mouse or key events first wait for the window to be
 * exposed or active, since focus cannot be relied on before that. The focus ring is judged by
 * comparing grabbed images of the same switch with and without focus.
 */
#include "TestApp.h"

#include "ZentKit/Theme/ZentCloseButton.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSwitch.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>

namespace zent {
namespace {

TEST(SmallViewsTest, ARowWithoutSubtitleHasOnlyItsTitle) {
    test::app();
    ZentSettingRow plain("保留天数", std::nullopt, new QCheckBox);
    EXPECT_EQ(plain.subtitleLabel(), nullptr);
    // The search covers nested children too, so a count of one rules out an empty subtitle label
    // left in the layout.
    EXPECT_EQ(plain.findChildren<QLabel*>().size(), 1);
    // The markup is there to show that a subtitle is plain text: the tags have to appear as typed.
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
    // QTest sends the click to the button itself, so it is the button's own hit test that has to
    // turn it down.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 3));  // the outer room
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(7, 7));  // a corner of the 20 by 20 frame
    EXPECT_EQ(clicks, 1);

    EXPECT_FALSE(button.isHovered());
    QTest::mouseMove(&button, QPoint(16, 16));
    EXPECT_TRUE(test::waitUntil([&] { return button.isHovered(); }, 1000));
    QEvent leave(QEvent::Leave);
    // sendEvent delivers before it returns, so the hover state can be checked without a wait.
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovered());
}

// Pixels of the switch outside its track: where the focus ring goes.
int ringPixelsThatDiffer(const QImage& a, const QImage& b) {
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // A border three pixels wide: in an image 40 wide, x from 0 to 2 and from 37 to 39.
            // Changes inside it are not counted. Both images must have the same size, as `b` is
            // read at the coordinates of `a`.
            const bool outsideTrack = x < 3 || y < 3 || x >= a.width() - 3 || y >= a.height() - 3;
            if (outsideTrack && a.pixel(x, y) != b.pixel(x, y)) ++differ;
        }
    return differ;
}

TEST(SmallViewsTest, TheSwitchShowsAFocusRingOnlyForKeyboardFocus) {
    test::app();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    std::vector<bool> wanted;
    auto* toggle = new ZentSwitch([&](bool on) { wanted.push_back(on); });
    toggle->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(field);
    layout->addWidget(toggle);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }, 1000));

    for (bool on : {false, true}) {
        toggle->setOn(on);
        field->setFocus(Qt::OtherFocusReason);
        test::spin();
        // Taken anew for each position, so that focus is the only thing that differs between the
        // images compared.
        const QImage plain = toggle->grab().toImage();

        // The switch follows the field in the tab order, so a real Tab key moves the focus and
        // gives it the keyboard reason.
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_TRUE(toggle->hasFocus());
        EXPECT_TRUE(toggle->showsFocusRing());
        const QImage tabbed = toggle->grab().toImage();
        EXPECT_GT(ringPixelsThatDiffer(plain, tabbed), 40) << "on " << on;

        // Focus from a click shows no ring.
        field->setFocus(Qt::OtherFocusReason);
        // The switch already had the focus from Tab. Going back through the field makes this a
        // real focus change with a new reason.
        toggle->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(toggle->hasFocus());
        EXPECT_FALSE(toggle->showsFocusRing());
        EXPECT_EQ(ringPixelsThatDiffer(plain, toggle->grab().toImage()), 0) << "on " << on;
    }

    // Space asks for the other position, as a click does.
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key_Space);
    // The loop left the switch on, so Space asks for off. The single entry also shows that none of
    // the setOn() calls reported back.
    EXPECT_EQ(wanted, std::vector<bool>{false});
}

TEST(SmallViewsTest, APlaceholderKeepsItsMinimumHeight) {
    test::app();
    ZentPlaceholder placeholder("暂无记录", "tray.full");
    // The widget is never shown, so the minimum must be in place once it is constructed.
    EXPECT_GE(placeholder.minimumHeight(), 44);
    EXPECT_EQ(placeholder.textLabel()->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace zent
