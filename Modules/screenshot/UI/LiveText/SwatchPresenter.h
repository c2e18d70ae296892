#pragma once
// The colour the dropper picked, shown in a popover beside the pointer; its two lines copy
// the colour as HEX or as rgb(...) through the host.
#include "LiveText/PickedColor.h"
#include "LiveText/PopHost.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace screenshot {

class ColorSwatchView : public QWidget {
public:
    ColorSwatchView(PickedColor c, std::function<void(QString text, QString message)> copy, QWidget* parent = nullptr);
    PopButton* hexButton() const { return hex_; }
    PopButton* rgbButton() const { return rgb_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PickedColor c_;
    PopButton* hex_;
    PopButton* rgb_;
};

class SwatchPresenter {
public:
    // `point` is in `view`'s coordinates.
    void show(PickedColor c, QWidget* view, QPointF point);
    void hide();
    const std::optional<PickedColor>& current() const { return current_; }
    PopHost& pop() { return pop_; }

    std::function<void(QString text, QString message)> onCopy;

private:
    PopHost pop_;
    std::optional<PickedColor> current_;
};

}  // namespace screenshot
