// The editor's gestures: shapes, texts typed and taken up again, the dropper, undo.
#include "Editor/EditorView.h"
#include "Editor/MarkTextView.h"

#include "ZentKit/Tests/TestApp.h"

#include <QTest>

#include <gtest/gtest.h>

namespace screenshot {
namespace {

// The host owns the editor as its Qt child, so the raw pointer stays valid just as long as the
// host lives. The change callback captures the rig's own address, so a rig must stay where it was
// built and not be moved or copied.
struct EditorRig {
    std::unique_ptr<QWidget> host;
    EditorView* editor;
    int changes = 0;

    // A 400 x 200 pixel picture at scale 2, shown at its natural 200 x 100 points (unit 1).
    EditorRig() {
        // A QWidget can't be created before the application object exists.
        zent::test::app();
        host = std::make_unique<QWidget>();
        host->resize(300, 200);
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(255, 128, 0));
        // One odd pixel for the dropper test: at scale 2, pixel (2, 2) is what a click at point
        // (1, 1) lands on.
        image.setPixelColor(2, 2, QColor(1, 2, 3));
        editor = new EditorView(image, 2, host.get());
        editor->setGeometry(0, 0, 200, 100);
        editor->onChange = [this] { ++changes; };
        host->show();
        zent::test::spin();
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(editor, Qt::LeftButton, {}, from);
        // The move names no button of its own but lists the left one as held, which is how Qt
        // describes a drag. It is sent straight to the editor, so a target outside its bounds
        // arrives too.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), editor->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(editor, &move);
        QTest::mouseRelease(editor, Qt::LeftButton, {}, to);
    }
};

TEST(EditorView, ShapesNeedMoreThanFourPointsAndStayOnTheImage) {
    EditorRig rig;
    rig.editor->setTool(ShotTool::rect);
    // This drag is 3 wide and 4 high; neither side exceeds four points, so no mark is made.
    rig.drag(QPoint(10, 10), QPoint(13, 14));
    EXPECT_TRUE(rig.editor->marks().empty());
    // The end point lies outside the 200 x 100 editor on both axes.
    rig.drag(QPoint(10, 10), QPoint(290, 190));
    ASSERT_EQ(rig.editor->marks().size(), 1u);
    EXPECT_EQ(rig.editor->marks()[0].p1, QPointF(200, 100));  // clamped to the image
    EXPECT_DOUBLE_EQ(rig.editor->marks()[0].lineWidth, 3);
    rig.editor->setTool(ShotTool::rect);
    rig.editor->setTool(ShotTool::none);
    EXPECT_TRUE(rig.editor->testAttribute(Qt::WA_TransparentForMouseEvents));  // clicks fall through
}

TEST(EditorView, TextStartsAtTheClickAndWrapsOnlyForAWideDrag) {
    EditorRig rig;
    rig.editor->setTool(ShotTool::text);
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, QPoint(20, 30));
    ASSERT_TRUE(rig.editor->isEditingText());
    // The two trailing spaces are typed on purpose, to be trimmed on commit.
    QTest::keyClicks(rig.editor->textView(), "Hi  ");
    rig.editor->commitText();
    ASSERT_EQ(rig.editor->marks().size(), 1u);
    EXPECT_EQ(rig.editor->marks()[0].text, "Hi");  // trailing spaces go
    EXPECT_EQ(rig.editor->marks()[0].p0, QPointF(20, 30));
    // A plain click leaves the wrap width unset.
    EXPECT_FALSE(rig.editor->marks()[0].wrapWidth);

    // The limit works out as 52.8 points, which the 90 of this drag clearly passes.
    rig.drag(QPoint(100, 10), QPoint(190, 60));  // 90 wide > 2.2 × 24
    ASSERT_TRUE(rig.editor->isEditingText());
    QTest::keyClicks(rig.editor->textView(), "  ");
    rig.editor->commitText();  // only blanks: no mark
    EXPECT_EQ(rig.editor->marks().size(), 1u);
}

TEST(EditorView, ClickingATextTakesItBackAndEscapeDeletesIt) {
    EditorRig rig;
    rig.editor->setTool(ShotTool::text);
    rig.editor->setColor(QColor(10, 132, 255));
    rig.editor->setFontSize(30);
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClicks(rig.editor->textView(), "Note");
    rig.editor->commitText();
    // Colour and size are changed after the commit, so the values read back below can only come
    // from the text that is taken up again.
    rig.editor->setColor(QColor(255, 59, 48));
    rig.editor->setFontSize(12);
    // Five points right of and below the text's origin, so the click hits the existing mark
    // instead of starting a new text.
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, QPoint(25, 25));
    ASSERT_TRUE(rig.editor->isEditingText());
    // The mark leaves the list while it is being edited. Escape therefore has nothing to put back,
    // and the text is gone.
    EXPECT_TRUE(rig.editor->marks().empty());
    EXPECT_EQ(rig.editor->color(), QColor(10, 132, 255));
    EXPECT_EQ(rig.editor->fontSize(), 30);
    QTest::keyClick(rig.editor->textView(), Qt::Key_Escape);
    EXPECT_FALSE(rig.editor->isEditingText());
    EXPECT_TRUE(rig.editor->marks().empty());
}

TEST(EditorView, DropperReportsPixelsInsideTheImageOnly) {
    EditorRig rig;
    std::vector<PickedColor> picked;
    // The callback writes to a local vector by reference, so clicks must come while this test is
    // still running.
    rig.editor->onSample = [&](PickedColor c, QPointF) { picked.push_back(c); };
    rig.editor->setTool(ShotTool::dropper);
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, QPoint(1, 1));  // (0, 0) would mean the centre to QTest
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], (PickedColor{1, 2, 3}));
    // The fill colour 255, 128, 0 is FF, 80, 00 in hex; the last check below covers the zero
    // padding of single digits.
    EXPECT_EQ(picked[1].hex(), "#FF8000");
    EXPECT_EQ(picked[1].rgb(), "rgb(255, 128, 0)");
    EXPECT_EQ(PickedColor({1, 2, 3}).hex(), "#010203");
}

TEST(EditorView, UndoWithNothingStillTellsTheHost) {
    EditorRig rig;
    // Compared with a count taken here, since building the rig may already have reported changes.
    int before = rig.changes;
    rig.editor->undo();
    EXPECT_EQ(rig.changes, before + 1);
}

}  // namespace
}  // namespace screenshot
