#pragma once
// The canvas laid over a capture in the overlay and over a pinned image: mouse gestures become
// marks, text marks are typed and taken up again, drawn marks are picked to be moved or
// deleted, the dropper samples pixels. The host sets tool, colour and sizes from its toolbar,
// passes keys to `key` and follows `onChange`.
#include "Editor/MarkCanvas.h"
#include "Editor/ShotMark.h"
#include "LiveText/PickedColor.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace screenshot {

class MarkTextView;

class EditorView : public QWidget {
public:
    EditorView(QImage base, double imageScale, QWidget* parent = nullptr);
    ~EditorView() override;

    MarkCanvas& canvas() { return canvas_; }
    const std::vector<ShotMark>& marks() const { return canvas_.marks(); }
    const QImage& base() const { return canvas_.base(); }
    bool mirrored() const { return canvas_.mirrored(); }
    int rotated() const { return canvas_.rotated(); }

    ShotTool tool() const { return tool_; }
    // A different tool first keeps the text being typed; every assignment tells `onChange`.
    void setTool(ShotTool tool);
    const QColor& color() const { return color_; }
    void setColor(const QColor& color) { color_ = color; }
    // In view points, as the toolbar shows it.
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    // The line width of new marks in view points; the highlighter and the effect brushes lay a
    // stroke `brushFactor` times as wide.
    static constexpr double minStroke = 1, maxStroke = 24, brushFactor = 4;
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width);
    // Mosaic and blur follow a brush instead of a dragged rectangle.
    bool effectBrush() const { return effectBrush_; }
    void setEffectBrush(bool brush) { effectBrush_ = brush; }

    std::function<void()> onChange;
    std::function<void(PickedColor, QPointF viewPoint)> onSample;

    bool isEditingText() const { return editing_.has_value(); }
    MarkTextView* textView() const;
    void applyEditingStyle();
    void commitText();
    void undo();
    void redo();
    bool canUndo() const { return canvas_.canUndo() || isEditingText(); }
    bool canRedo() const { return canvas_.canRedo() && !isEditingText(); }
    // The tools' letters, Delete and Backspace on the picked mark, Ctrl+Shift+Z and Ctrl+Y for
    // redo; false for every other key, which the host handles.
    bool key(QKeyEvent* event);
    const std::optional<QUuid>& selectedMark() const { return canvas_.selected(); }
    void flipHorizontal();
    QSizeF rotateClockwise();
    QImage renderImage();
    void setBase(QImage base);

    double unit() const;
    QPointF toImage(QPointF viewPoint) const { return viewPoint / unit(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Editing {
        QPointer<MarkTextView> view;
        ShotMark mark;
        // A text taken up again was recorded for undo when it left the marks.
        bool recorded = false;
    };
    void beginText(ShotMark mark, bool recorded = false);
    void beginDraft(QPointF p);
    void commitDraft();
    void deleteSelected();
    void layoutEditing();
    void pick(QPointF imagePoint, QPointF viewPoint);
    void changed();
    // Clicks fall through to the host while there is nothing to do here.
    void updateInput();

    MarkCanvas canvas_;
    ShotTool tool_ = ShotTool::none;
    QColor color_;
    double fontSize_ = 24;
    double strokeWidth_ = 3;
    bool effectBrush_ = false;
    std::optional<QPointF> dragStart_;
    // While a picked mark is dragged: where the pointer was last, and whether it moved yet.
    std::optional<QPointF> moveFrom_;
    bool moveRecorded_ = false;
    std::optional<Editing> editing_;
};

}  // namespace screenshot
