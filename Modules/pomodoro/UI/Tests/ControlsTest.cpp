/*
 * Checks the small form controls one by one, without a model or a backend. Each control is bound
 * to a local variable, so a test acts on the widget and then looks at both sides: the value
 * written through the binding and what the control shows. Colours and sizes are read from the
 * controls' own accessors and geometry, and the input tests go further by comparing painted pixels
 * and asking the field for its caret. The application has to exist before the first widget, hence
 * the call that opens each test.
 */
#include "PomoBtn.h"
#include "PomoInput.h"
#include "PomoNumField.h"
#include "PomoSeg.h"

#include "ZentKit/Tests/TestApp.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

namespace pomodoro {
namespace {

using zent::ZentTheme;

// Index 0 is single and index 1 is multi; the tests below address segments by these positions.
const std::vector<PomoSeg::Option> modes{{"single", QStringLiteral("单轮")}, {"multi", QStringLiteral("多轮")}};

// Sends the enter or leave event straight to the widget, so the result does not depend on where
// the real pointer is.
void hover(QWidget* widget, bool in) {
    QEvent::Type type = in ? QEvent::Enter : QEvent::Leave;
    if (in) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(type);
        QApplication::sendEvent(widget, &leave);
    }
}

TEST(PomoSegTest, ShowsTheBoundValueAndAClickSetsIt) {
    zent::test::app();
    // The second start value matches no option: no segment is selected then, and a click must
    // still write its own value.
    for (std::string start : {"multi", "nothing-like-it"}) {
        std::string value = start;
        PomoSeg seg(modes, Binding<std::string>::to(value), 24, 11.5, false, true);
        bool matched = start == "multi";
        EXPECT_FALSE(seg.isSelected(0));
        EXPECT_EQ(seg.isSelected(1), matched);
        EXPECT_EQ(seg.labelColor(0), ZentTheme::text2().current());
        EXPECT_EQ(seg.labelColor(1), matched ? QColor(Qt::white) : ZentTheme::text2().current());

        QTest::mouseClick(seg.segment(0), Qt::LeftButton);
        EXPECT_EQ(value, "single");
        EXPECT_TRUE(seg.isSelected(0));
        EXPECT_FALSE(seg.isSelected(1));
    }
}

// Two selectors share one row and one value but differ in border and fill, so each difference
// measured below comes from those settings and the height given.
TEST(PomoSegTest, BorderAndFillDecideSpacingOutlineAndWidths) {
    zent::test::app();
    std::string value = "single";
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* hugging = new PomoSeg(modes, Binding<std::string>::to(value), 24, 11.5, false, false);
    auto* filling = new PomoSeg(modes, Binding<std::string>::to(value), 22, 11.5, true, true);
    row->addWidget(hugging);
    // The stretch factor hands the spare width of the row to this selector; the other keeps to the
    // width of its titles.
    row->addWidget(filling, 1);
    host.resize(500, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QFontMetricsF metrics(hugging->segment(0)->font());
    // A hugging segment is its text plus 20 in width; the tolerance of 1 covers rounding to whole
    // pixels.
    EXPECT_NEAR(hugging->segment(0)->width(), metrics.horizontalAdvance(QStringLiteral("单轮")) + 20, 1);
    // QRect::right() is the last pixel inside, hence the extra 1: a segment at 0 that is 40 wide
    // ends at 39, and a neighbour at 44 leaves 44 - 39 - 1 = 4.
    EXPECT_EQ(hugging->segment(1)->x() - hugging->segment(0)->geometry().right() - 1, 4);
    EXPECT_EQ(hugging->outlineColor().alpha(), 0);
    EXPECT_EQ(hugging->segment(0)->height(), 24);

    EXPECT_EQ(filling->segment(1)->x() - filling->segment(0)->geometry().right() - 1, 3);
    EXPECT_EQ(filling->outlineColor(), ZentTheme::separator().current());
    EXPECT_NEAR(filling->segment(0)->width(), filling->segment(1)->width(), 1);
    EXPECT_GT(filling->segment(0)->width(), hugging->segment(0)->width());  // stretched over the offer
    EXPECT_EQ(filling->segment(0)->height(), 22);
}

TEST(PomoBtnTest, HoverChangesFillOrOpacityByStyle) {
    zent::test::app();
    PomoBtn primary(true, std::nullopt, {}, PomoBtn::Label::of(QStringLiteral("开始")));
    PomoBtn secondary(false, QStringLiteral("跳过本阶段"), {}, PomoBtn::Label::symbol("chevron"));
    EXPECT_EQ(primary.toolTip(), QString());
    EXPECT_EQ(secondary.toolTip(), QStringLiteral("跳过本阶段"));
    EXPECT_EQ(primary.height(), 30);

    // The two styles answer hover differently: a primary button keeps its fill and fades to 0.9, a
    // secondary one keeps its opacity and changes its fill.
    EXPECT_EQ(primary.opacity(), 1.0);
    EXPECT_EQ(secondary.fillColor(), ZentTheme::chip().current());
    hover(&primary, true);
    hover(&secondary, true);
    EXPECT_EQ(primary.opacity(), 0.9);
    EXPECT_EQ(primary.fillColor(), ZentTheme::accent().current());
    EXPECT_EQ(secondary.opacity(), 1.0);
    EXPECT_EQ(secondary.fillColor(), ZentTheme::hover().current());
    hover(&secondary, false);
    EXPECT_EQ(secondary.fillColor(), ZentTheme::chip().current());

    int clicks = 0;
    PomoBtn counted(false, std::nullopt, [&] { ++clicks; }, PomoBtn::Label::of(QStringLiteral("结束")));
    counted.resize(100, 30);
    QTest::mouseClick(&counted, Qt::LeftButton, {}, QPoint(97, 27));  // a corner is still the button
    EXPECT_EQ(clicks, 1);
}

TEST(PomoNumFieldTest, CommitsWhatParsesAndNothingElse) {
    zent::test::app();
    // Text that is no whole number, even an empty one or one with a thousands separator, leaves
    // the old 25. Zero and 9999 are stored as they are, since this field sets no range; the card
    // limits the numbers when it starts a timer.
    struct Case {
        const char* typed;
        std::int64_t stored;
    } cases[] = {{"abc", 25}, {"45", 45}, {"0", 0}, {"9999", 9999}, {"", 25}, {"1,000", 25}};
    for (const Case& c : cases) {
        // Each case starts from 25 with a new field, so no result can carry over from the case
        // before.
        std::int64_t value = 25;
        PomoNumField field(QStringLiteral("专注"), Binding<std::int64_t>::to(value));
        EXPECT_EQ(field.titleLabel()->textFormat(), Qt::PlainText);
        field.edit()->setText(c.typed);
        QTest::keyClick(field.edit(), Qt::Key_Return);
        EXPECT_EQ(value, c.stored) << c.typed;
        EXPECT_EQ(field.edit()->text(), QString::number(c.stored)) << c.typed;  // the field shows the bound number
    }
}

TEST(PomoInputTest, ACentredFieldKeepsItsPlaceholderWhileFocused) {
    zent::test::app();
    QApplication::setCursorFlashTime(0);  // a steady cursor, so that two grabs compare
    // Declared before the window, which deletes the field: the binding refers to this string and
    // must not outlive it.
    std::string typed;
    QWidget window;
    auto* field = pomoInput(QStringLiteral("任务名称(可选)"), Binding<std::string>::to(typed), true, 12.5);
    field->setParent(&window);
    field->setGeometry(0, 0, 190, 30);
    window.show();
    // A field has the focus only within the active window, so the window is activated first.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    const QImage hinted = field->grab().toImage();
    // Removing the hint has to change the picture; that shows it was painted although the field
    // had the focus.
    field->setPlaceholderText({});
    EXPECT_NE(field->grab().toImage(), hinted);
}

// The caret of an empty centred field stands before its hint, never inside it; typed text is centred.
TEST(PomoInputTest, TheCaretOfAnEmptyCentredFieldStandsBeforeItsHint) {
    zent::test::app();
    std::string typed;
    QWidget window;
    const QString hint = QStringLiteral("任务名称(可选)");
    auto* field = pomoInput(hint, Binding<std::string>::to(typed), true, 12.5);
    field->setParent(&window);
    field->setGeometry(0, 0, 190, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    field->repaint();
    // The hint is centred, so its left edge follows from its width: in a field 190 wide, a hint of
    // 90 starts at 50, and the caret may then stand from 38 to 51.
    const int hintWidth = field->fontMetrics().horizontalAdvance(hint);
    const int hintLeft = (field->width() - hintWidth) / 2;
    const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_LE(caret.left(), hintLeft + 1) << "the caret at " << caret.left() << ", the hint from " << hintLeft;
    EXPECT_GE(caret.left(), hintLeft - 12);  // just before it, not at the far edge

    QTest::keyClick(field, Qt::Key_W);
    // The bound string follows each key press; no Return is needed as it is in the number fields.
    EXPECT_EQ(typed, "w");
    EXPECT_TRUE(field->alignment() & Qt::AlignHCenter);
    field->repaint();  // the field places its text (and caret) as it draws
    const QRect typedCaret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_NEAR(typedCaret.left(), field->width() / 2, 10);  // by one centred character
    // Deleting the only character makes the field empty again, so the caret must return to its
    // place before the hint.
    QTest::keyClick(field, Qt::Key_Backspace);
    field->repaint();
    EXPECT_LE(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), hintLeft + 1);
}

}  // namespace
}  // namespace pomodoro
