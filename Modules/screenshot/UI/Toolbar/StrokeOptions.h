#pragma once
// The option-row controls of the drawing tools: the stroke-width picker (a few preset dots and
// the current width, which the mouse wheel over the canvas also changes) and the choice
// between a dragged rectangle and a brush for mosaic and blur.
#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace screenshot {

class WidthPicker : public QWidget {
public:
    static const std::vector<double>& presets();
    WidthPicker(double width, std::function<void(double)> onWidth, QWidget* parent = nullptr);
    // The preset buttons in order, and the label that shows the width.
    const std::vector<QAbstractButton*>& dots() const { return dots_; }
    QLabel* readout() const { return readout_; }

private:
    std::vector<QAbstractButton*> dots_;
    QLabel* readout_;
};

class BrushToggle : public QWidget {
public:
    BrushToggle(bool brush, std::function<void(bool)> onBrush, QWidget* parent = nullptr);
    QAbstractButton* rectButton() const { return rect_; }
    QAbstractButton* brushButton() const { return brush_; }

private:
    QAbstractButton* rect_;
    QAbstractButton* brush_;
};

}  // namespace screenshot
