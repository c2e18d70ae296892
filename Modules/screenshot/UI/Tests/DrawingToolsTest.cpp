// The drawing tools end to end on a fixture: gestures on the editor, pixels of the final image,
// steps and their numbers, picking, moving and deleting marks, undo and redo, the stroke width,
// and the keys and toolbar items that reach them from the overlay and from a pin.
#include "ShotTestKit.h"

#include "Capture/CaptureController.h"
#include "Editor/EditorView.h"
#include "Editor/MarkTextView.h"
#include "Pin/PinManager.h"
#include "Pin/PinPanel.h"
#include "Pin/PinView.h"
#include "Toolbar/ShotToolbar.h"
#include "Toolbar/StrokeOptions.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace screenshot::test {
namespace {

const QColor red(255, 59, 48);

// White, with black and white stripes 6 pixels wide in the lower half: sharp edges that a blur
// softens and a mosaic turns into blocks.
QImage fixture() {
    zent::test::app();
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if ((x / 6) % 2 == 0) image.setPixelColor(x, y, Qt::black);
    return image;
}

// An editor showing the fixture at unit 1: view points are pixels.
struct EditorRig {
    std::unique_ptr<QWidget> host;
    EditorView* editor;
    int changes = 0;
    explicit EditorRig(QImage image = fixture()) {
        zent::test::app();
        host = std::make_unique<QWidget>();
        host->resize(220, 120);
        editor = new EditorView(std::move(image), 1, host.get());
        editor->setGeometry(0, 0, 200, 100);
        editor->onChange = [this] { ++changes; };
        host->show();
        zent::test::spin();
    }
    void move(QPointF to) {
        QMouseEvent move(QEvent::MouseMove, to, editor->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(editor, &move);
    }
    // Press at the first point, move through the rest, release at the last.
    void stroke(const std::vector<QPoint>& path) {
        QTest::mousePress(editor, Qt::LeftButton, {}, path.front());
        for (std::size_t i = 1; i < path.size(); ++i) move(path[i]);
        QTest::mouseRelease(editor, Qt::LeftButton, {}, path.back());
    }
    bool key(int k, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        return editor->key(&event);
    }
    void wheel(int delta) {
        QWheelEvent event(QPointF(50, 50), editor->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(editor, &event);
    }
    QImage image() { return editor->renderImage().convertToFormat(QImage::Format_ARGB32); }
};

bool isRed(QColor c) {
    return c.red() > 200 && c.green() < 110 && c.blue() < 110;
}
bool isWhite(QColor c) {
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}
// The largest step between neighbours along a row segment: 255 on the sharp stripes.
int largestStep(const QImage& image, int y, int x0, int x1) {
    int most = 0;
    for (int x = x0; x < x1; ++x) most = std::max(most, std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y))));
    return most;
}

TEST(DrawingTools, EachToolDrawsItsMarkOnTheFixture) {
    struct Case {
        ShotTool tool;
        bool brush;
        std::vector<QPoint> gesture;
        ShotMark::Kind kind;
        std::function<void(const QImage&)> check;
    } cases[] = {
        {ShotTool::pen, false, {{20, 40}, {40, 20}, {60, 40}, {80, 20}}, ShotMark::Kind::pen,
         [](const QImage& out) {
             EXPECT_TRUE(isRed(out.pixelColor(30, 30)));  // on the first segment
             EXPECT_TRUE(isRed(out.pixelColor(70, 30)));
             EXPECT_TRUE(isWhite(out.pixelColor(40, 40)));  // under the bend
         }},
        {ShotTool::line, false, {{20, 10}, {100, 40}, {180, 40}}, ShotMark::Kind::line,
         [](const QImage& out) {
             EXPECT_TRUE(isRed(out.pixelColor(100, 25)));   // straight from the start to the end
             EXPECT_TRUE(isWhite(out.pixelColor(100, 40)));  // not through the point passed on the way
         }},
        {ShotTool::ellipse, false, {{40, 5}, {160, 45}}, ShotMark::Kind::ellipse,
         [](const QImage& out) {
             EXPECT_TRUE(isRed(out.pixelColor(100, 5)));
             EXPECT_TRUE(isRed(out.pixelColor(40, 25)));
             EXPECT_TRUE(isWhite(out.pixelColor(100, 25)));  // hollow
             EXPECT_TRUE(isWhite(out.pixelColor(42, 7)));    // the corner of the box stays clear
         }},
        {ShotTool::highlighter, false, {{20, 25}, {100, 25}, {20, 25}, {100, 25}}, ShotMark::Kind::highlighter,
         [](const QImage& out) {
             // Translucent red over white, and no darker where the stroke runs over itself.
             QColor c = out.pixelColor(60, 25);
             EXPECT_EQ(c.red(), 255);
             EXPECT_NEAR(c.green(), 255 * 0.6 + 59 * 0.4, 6);
             EXPECT_TRUE(isWhite(out.pixelColor(60, 25 - 12)));  // 4 × 3 points wide
         }},
        {ShotTool::step, false, {{50, 25}}, ShotMark::Kind::step,
         [](const QImage& out) {
             EXPECT_TRUE(isRed(out.pixelColor(50 + 9, 25)));    // the disc (radius 12)
             EXPECT_TRUE(isWhite(out.pixelColor(50 + 15, 25)));
         }},
        {ShotTool::blur, false, {{30, 55}, {150, 95}}, ShotMark::Kind::blur,
         [](const QImage& out) {
             EXPECT_LT(largestStep(out, 75, 50, 130), 60);     // the stripes are soft inside
             EXPECT_EQ(largestStep(out, 75, 160, 199), 255);   // and sharp beside it
         }},
        {ShotTool::blur, true, {{30, 75}, {90, 75}, {150, 75}}, ShotMark::Kind::blur,
         [](const QImage& out) {
             EXPECT_LT(largestStep(out, 75, 50, 130), 60);  // under the brush
             EXPECT_EQ(largestStep(out, 55, 50, 130), 255);  // 12 points wide: row 55 is outside it
         }},
        {ShotTool::mosaic, true, {{30, 75}, {90, 75}, {150, 75}}, ShotMark::Kind::mosaic,
         [](const QImage& out) {
             EXPECT_EQ(out.pixelColor(72, 75), out.pixelColor(73, 75));  // inside one block
             EXPECT_EQ(largestStep(out, 55, 50, 130), 255);
         }},
        {ShotTool::rect, false, {{20, 10}, {80, 40}}, ShotMark::Kind::rect,
         [](const QImage& out) {
             EXPECT_TRUE(isRed(out.pixelColor(50, 10)));
             EXPECT_TRUE(isWhite(out.pixelColor(50, 25)));
         }},
        {ShotTool::arrow, false, {{20, 25}, {120, 25}}, ShotMark::Kind::arrow,
         [](const QImage& out) { EXPECT_TRUE(isRed(out.pixelColor(70, 25))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ShotTools::rawValue(c.tool) + (c.brush ? " brush" : ""));
        EditorRig rig;
        rig.editor->setTool(c.tool);
        rig.editor->setEffectBrush(c.brush);
        rig.stroke(c.gesture);
        ASSERT_EQ(rig.editor->marks().size(), 1u);
        EXPECT_EQ(rig.editor->marks()[0].kind, c.kind);
        EXPECT_EQ(rig.editor->marks()[0].isBrushed(), c.brush);
        c.check(rig.image());
    }
}

TEST(DrawingTools, ShortStrokesLeaveNoMarkButAStepIsAClick) {
    for (ShotTool tool : {ShotTool::pen, ShotTool::line, ShotTool::ellipse, ShotTool::highlighter, ShotTool::blur}) {
        EditorRig rig;
        rig.editor->setTool(tool);
        rig.stroke({{20, 20}, {22, 21}, {23, 23}});
        EXPECT_TRUE(rig.editor->marks().empty()) << ShotTools::rawValue(tool);
    }
    EditorRig rig;
    rig.editor->setTool(ShotTool::step);
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(rig.editor->marks().size(), 1u);
    EXPECT_EQ(rig.editor->marks()[0].p0, QPointF(30, 30));
}

// The picture a canvas of the fixture gives with steps at these centres, numbered in order.
QImage stepsAt(const std::vector<QPointF>& centres) {
    MarkCanvas canvas(fixture(), 1);
    for (QPointF c : centres) {
        ShotMark step;
        step.kind = ShotMark::Kind::step;
        step.p0 = step.p1 = c;
        step.color = red;
        step.lineWidth = 3;
        canvas.addMark(step);
    }
    return canvas.renderComposite().convertToFormat(QImage::Format_ARGB32);
}

TEST(DrawingTools, StepsCountUpAndRenumberAfterUndoAndDelete) {
    const QPointF a(30, 25), b(80, 25), c(130, 25), d(170, 25);
    EditorRig rig;
    rig.editor->setTool(ShotTool::step);
    for (QPointF p : {a, b, c}) QTest::mouseClick(rig.editor, Qt::LeftButton, {}, p.toPoint());
    EXPECT_EQ(rig.image(), stepsAt({a, b, c}));
    // The number is drawn: a third step looks different from a second one at the same place.
    const QRect around(static_cast<int>(c.x()) - 12, static_cast<int>(c.y()) - 12, 24, 24);
    EXPECT_NE(stepsAt({a, b, c}).copy(around), stepsAt({a, c}).copy(around));

    rig.editor->undo();
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, d.toPoint());
    EXPECT_EQ(rig.image(), stepsAt({a, b, d}));  // the new step takes the number the undone one had

    rig.editor->setTool(ShotTool::select);
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, b.toPoint());
    ASSERT_TRUE(rig.key(Qt::Key_Delete));
    EXPECT_EQ(rig.image(), stepsAt({a, d}));  // the step after the deleted one is now 2
    rig.editor->undo();
    EXPECT_EQ(rig.image(), stepsAt({a, b, d}));
    rig.editor->redo();
    EXPECT_EQ(rig.image(), stepsAt({a, d}));
}

TEST(DrawingTools, UndoAndRedoWalkTheHistoryAndANewMarkDropsTheRedo) {
    EditorRig rig;
    rig.editor->setTool(ShotTool::line);
    rig.stroke({{10, 10}, {60, 10}});
    rig.stroke({{10, 30}, {60, 30}});
    EXPECT_FALSE(rig.editor->canRedo());
    rig.editor->undo();
    ASSERT_EQ(rig.editor->marks().size(), 1u);
    EXPECT_TRUE(rig.editor->canRedo());
    EXPECT_TRUE(rig.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_EQ(rig.editor->marks().size(), 2u);
    EXPECT_EQ(rig.editor->marks()[1].p0, QPointF(10, 30));
    rig.editor->undo();
    rig.editor->undo();
    EXPECT_TRUE(rig.editor->marks().empty());
    EXPECT_FALSE(rig.editor->canUndo());
    EXPECT_TRUE(rig.key(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(rig.editor->marks().size(), 1u);
    rig.stroke({{10, 50}, {60, 50}});
    EXPECT_FALSE(rig.editor->canRedo());  // a new mark ends the redo branch
    rig.editor->redo();
    EXPECT_EQ(rig.editor->marks().size(), 2u);
}

TEST(DrawingTools, UndoAfterAFlipKeepsTheOtherMarksWhereTheFlipPutThem) {
    EditorRig rig;
    rig.editor->setTool(ShotTool::pen);
    rig.stroke({{10, 10}, {30, 20}, {50, 10}});
    rig.stroke({{10, 40}, {50, 40}});
    rig.editor->flipHorizontal();
    rig.editor->undo();
    ASSERT_EQ(rig.editor->marks().size(), 1u);
    EXPECT_EQ(rig.editor->marks()[0].points.front(), QPointF(190, 10));
    rig.editor->redo();
    EXPECT_EQ(rig.editor->marks()[1].points.back(), QPointF(150, 40));
}

TEST(DrawingTools, APickedMarkMovesAndIsDeletedAndBothUndo) {
    EditorRig rig;
    rig.editor->setTool(ShotTool::rect);
    rig.stroke({{20, 10}, {60, 40}});
    rig.editor->setTool(ShotTool::select);
    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, QPoint(40, 25));  // inside a hollow rectangle: nothing
    EXPECT_FALSE(rig.editor->selectedMark());
    rig.stroke({{20, 20}, {35, 30}, {50, 40}});  // on its left edge, dragged by (30, 20)
    ASSERT_TRUE(rig.editor->selectedMark());
    EXPECT_EQ(rig.editor->marks()[0].rect(), QRectF(50, 30, 40, 30));
    EXPECT_TRUE(isRed(rig.image().pixelColor(70, 30)));
    EXPECT_TRUE(isWhite(rig.image().pixelColor(40, 10)));
    rig.editor->undo();  // one undo for the whole drag
    EXPECT_EQ(rig.editor->marks()[0].rect(), QRectF(20, 10, 40, 30));
    rig.editor->redo();
    EXPECT_EQ(rig.editor->marks()[0].rect(), QRectF(50, 30, 40, 30));

    QTest::mouseClick(rig.editor, Qt::LeftButton, {}, QPoint(50, 45));
    ASSERT_TRUE(rig.editor->selectedMark());
    EXPECT_TRUE(rig.key(Qt::Key_Backspace));
    EXPECT_TRUE(rig.editor->marks().empty());
    EXPECT_FALSE(rig.key(Qt::Key_Delete));  // nothing picked any more: the host may use the key
    rig.editor->undo();
    EXPECT_EQ(rig.editor->marks().size(), 1u);
    rig.editor->setTool(ShotTool::pen);
    EXPECT_FALSE(rig.editor->selectedMark());  // leaving the select tool lets go of the mark
}

TEST(DrawingTools, AMovedEffectShowsThePixelsUnderItsNewPlace) {
    QImage base = fixture();
    QPainter(&base).fillRect(QRect(120, 0, 80, 50), QColor(0, 0, 255));
    EditorRig rig(base);
    rig.editor->setTool(ShotTool::mosaic);
    rig.stroke({{10, 5}, {70, 45}});
    EXPECT_TRUE(isWhite(rig.image().pixelColor(40, 25)));
    rig.editor->setTool(ShotTool::select);
    rig.stroke({{40, 25}, {100, 25}, {160, 25}});
    QColor moved = rig.image().pixelColor(160, 25);
    EXPECT_LT(moved.red(), 40);  // blue blocks now, not the white it was made from
    EXPECT_GT(moved.blue(), 200);
}

TEST(DrawingTools, ABrushRunningOffTheImageKeepsItsPixelsInPlace) {
    // Black left of x = 13, white right of it; a wide blur brush down the left edge reaches
    // past the image, where there are no pixels to take.
    QImage base(200, 100, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::white);
    QPainter(&base).fillRect(QRect(0, 0, 13, 100), Qt::black);
    EditorRig rig(base);
    rig.editor->setStrokeWidth(10);  // a brush of 40
    rig.editor->setEffectBrush(true);
    rig.editor->setTool(ShotTool::blur);
    rig.stroke({{5, 10}, {5, 50}, {5, 90}});
    ASSERT_EQ(rig.editor->marks().size(), 1u);
    QImage out = rig.image();
    // The soft edge stays around x = 13; stretched over the brush's whole width it would move left.
    EXPECT_LT(qGray(out.pixel(8, 50)), 128);
    EXPECT_GT(qGray(out.pixel(20, 50)), 128);
}

TEST(DrawingTools, WheelAndPickerSetTheStrokeWidth) {
    EditorRig rig;
    rig.editor->setTool(ShotTool::pen);
    int before = rig.changes;
    rig.wheel(120);
    EXPECT_EQ(rig.editor->strokeWidth(), 4);
    EXPECT_GT(rig.changes, before);  // the toolbar learns of it
    for (int i = 0; i < 40; ++i) rig.wheel(120);
    EXPECT_EQ(rig.editor->strokeWidth(), EditorView::maxStroke);
    for (int i = 0; i < 40; ++i) rig.wheel(-120);
    EXPECT_EQ(rig.editor->strokeWidth(), EditorView::minStroke);
    rig.editor->setStrokeWidth(6);
    rig.stroke({{10, 10}, {60, 10}});
    EXPECT_DOUBLE_EQ(rig.editor->marks()[0].lineWidth, 6);
    rig.editor->setTool(ShotTool::text);
    rig.wheel(120);
    EXPECT_EQ(rig.editor->strokeWidth(), 6);  // text has a size, not a stroke

    ToolbarState state;
    std::vector<double> widths;
    ShotToolbar bar(state, inlineGroups(), [](ToolItem) {}, [](int) {}, [](double) {});
    bar.onWidth = [&](double w) { widths.push_back(w); };
    state.setTool(ShotTool::line);
    state.setLineWidth(5);
    ASSERT_NE(bar.widthPicker(), nullptr);
    EXPECT_EQ(bar.widthPicker()->readout()->text(), "5 px");
    bar.widthPicker()->dots().back()->click();
    EXPECT_EQ(widths, std::vector<double>{WidthPicker::presets().back()});
}

TEST(DrawingTools, OptionRowFollowsTheTool) {
    zent::test::app();
    ToolbarState state;
    ShotToolbar bar(state, inlineGroups(), [](ToolItem) {}, [](int) {}, [](double) {});
    struct Case {
        ShotTool tool;
        bool brush, colours, width, toggle;
    } cases[] = {
        {ShotTool::pen, false, true, true, false},         {ShotTool::highlighter, false, true, true, false},
        {ShotTool::step, false, true, true, false},        {ShotTool::text, false, true, false, false},
        {ShotTool::mosaic, false, false, false, true},     {ShotTool::blur, true, false, true, true},
        {ShotTool::select, false, false, false, false},    {ShotTool::dropper, false, false, false, false},
    };
    for (const auto& c : cases) {
        state.setTool(c.tool);
        state.setEffectBrush(c.brush);
        SCOPED_TRACE(ShotTools::rawValue(c.tool));
        EXPECT_EQ(!bar.swatches().empty(), c.colours);
        EXPECT_EQ(bar.widthPicker() != nullptr, c.width);
        EXPECT_EQ(bar.brushToggle() != nullptr, c.toggle);
    }
    bool chosen = false;
    bar.onBrush = [&](bool brush) { chosen = brush; };
    state.setTool(ShotTool::mosaic);
    bar.brushToggle()->brushButton()->click();
    EXPECT_TRUE(chosen);
}

TEST(DrawingTools, NewItemsFollowTheOldToolsAndRedoWaitsForAnUndo) {
    zent::test::app();
    ToolbarState state;
    std::vector<ToolItem> clicked;
    ShotToolbar bar(state, inlineGroups(), [&](ToolItem i) { clicked.push_back(i); }, [](int) {}, [](double) {});
    std::vector<ToolItem> items;
    for (auto* b : bar.buttons()) items.push_back(b->item());
    std::vector<ToolItem> expected{ToolItem::dropper, ToolItem::qr,     ToolItem::flip,    ToolItem::mosaic,
                                   ToolItem::rect,    ToolItem::arrow,  ToolItem::text,    ToolItem::pen,
                                   ToolItem::line,    ToolItem::ellipse, ToolItem::highlighter, ToolItem::step,
                                   ToolItem::blur,    ToolItem::select, ToolItem::ocr,     ToolItem::pin,
                                   ToolItem::longCapture, ToolItem::undo, ToolItem::redo,  ToolItem::save,    ToolItem::copyPath,
                                   ToolItem::done};
    EXPECT_EQ(items, expected);
    bar.button(ToolItem::redo)->click();
    EXPECT_TRUE(clicked.empty());
    state.setCanRedo(true);
    bar.button(ToolItem::redo)->click();
    EXPECT_EQ(clicked, std::vector<ToolItem>{ToolItem::redo});
    // Every new item has a drawing in the kit and a letter that no other tool uses.
    std::set<char> letters;
    for (ToolItem item : ToolItems::all()) {
        EXPECT_TRUE(zent::ZentIcon::drawable(ToolItems::symbol(item))) << ToolItems::rawValue(item);
        auto tool = ToolItems::tool(item);
        if (!tool || !ShotTools::letter(*tool)) continue;
        EXPECT_TRUE(letters.insert(*ShotTools::letter(*tool)).second) << ToolItems::rawValue(item);
        EXPECT_TRUE(ToolItems::label(item).contains(QString(" ") + QChar(*ShotTools::letter(*tool))));
    }
    EXPECT_EQ(letters.size(), 7u);
}

bool press(const std::function<bool(QKeyEvent*)>& host, int k, Qt::KeyboardModifiers mods = {}) {
    QKeyEvent event(QEvent::KeyPress, k, mods);
    return host(&event);
}

TEST(DrawingTools, LettersAndRedoReachTheEditorInTheOverlayAndOnAPin) {
    ModelRig overlayRig(R"({"float":false})");
    CaptureController& c = overlayRig.model->capture();
    c.begin(false);
    c.down(QPointF(100, 100), 0);
    c.dragged(QPointF(200, 150));
    c.up(QPointF(300, 200));
    ASSERT_NE(c.editor(), nullptr);

    ModelRig pinRig;
    pinRig.model->pins().open(generatedImage(200, 100), 1, std::nullopt);
    PinView& pin = *pinRig.model->pins().pins().front()->view();

    struct Host {
        std::function<bool(QKeyEvent*)> key;
        EditorView* editor;
        ToolbarState& state;
    } hosts[] = {{[&](QKeyEvent* e) { return c.key(e); }, c.editor(), c.tb()},
                 {[&](QKeyEvent* e) { return pin.key(e); }, pin.editor(), pin.tb()}};
    for (auto& host : hosts) {
        EXPECT_TRUE(press(host.key, Qt::Key_P));
        EXPECT_EQ(host.editor->tool(), ShotTool::pen);
        EXPECT_EQ(host.state.tool(), ShotTool::pen);  // the toolbar shows it
        EXPECT_TRUE(press(host.key, Qt::Key_P));
        EXPECT_EQ(host.editor->tool(), ShotTool::none);
        EXPECT_FALSE(press(host.key, Qt::Key_Q));  // not a tool's letter
        host.editor->setTool(ShotTool::ellipse);
        ShotMark mark;
        mark.kind = ShotMark::Kind::ellipse;
        mark.p1 = QPointF(40, 30);
        host.editor->canvas().addMark(mark);
        EXPECT_TRUE(press(host.key, Qt::Key_Z, Qt::ControlModifier));
        EXPECT_TRUE(host.editor->marks().empty());
        EXPECT_TRUE(host.state.canRedo());
        EXPECT_TRUE(press(host.key, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
        EXPECT_EQ(host.editor->marks().size(), 1u);
        EXPECT_FALSE(host.state.canRedo());
    }
    // Typing a text keeps its letters.
    c.editor()->setTool(ShotTool::text);
    QTest::mouseClick(c.editor(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(c.editor()->isEditingText());
    EXPECT_FALSE(press([&](QKeyEvent* e) { return c.editor()->key(e); }, Qt::Key_P));
}

}  // namespace
}  // namespace screenshot::test
