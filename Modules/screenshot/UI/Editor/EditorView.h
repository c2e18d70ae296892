#pragma once
// The canvas laid over a capture in the overlay and over a pinned image: mouse gestures become
// marks, text marks are typed and taken up again, the dropper samples pixels. The host sets
// tool, colour and size from its toolbar and follows `onChange`.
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

    std::function<void()> onChange;
    std::function<void(PickedColor, QPointF viewPoint)> onSample;

    bool isEditingText() const { return editing_.has_value(); }
    MarkTextView* textView() const;
    void applyEditingStyle();
    void commitText();
    void undo();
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

private:
    struct Editing {
        QPointer<MarkTextView> view;
        ShotMark mark;
    };
    void beginText(ShotMark mark);
    void layoutEditing();
    void pick(QPointF imagePoint, QPointF viewPoint);
    void changed();
    // Clicks fall through to the host while there is nothing to do here.
    void updateInput();

    MarkCanvas canvas_;
    ShotTool tool_ = ShotTool::none;
    QColor color_;
    double fontSize_ = 24;
    std::optional<QPointF> dragStart_;
    std::optional<Editing> editing_;
};

}  // namespace screenshot
