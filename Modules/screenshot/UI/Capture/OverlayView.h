#pragma once
// The content of an overlay panel: the display's frozen picture with the mask above it; the
// editor, live-text layer and toolbar are added above the mask while editing.
#include <QImage>
#include <QRectF>
#include <QWidget>

namespace screenshot {

class OverlayMask;

class OverlayView : public QWidget {
public:
    OverlayView(QImage image, OverlayMask* mask, QWidget* parent = nullptr);
    OverlayMask* mask() const { return mask_; }
    // A rectangle in the display's y-up points as this view's Qt rectangle.
    QRectF fromLocalUp(const QRectF& local) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* image_;
    OverlayMask* mask_;
};

}  // namespace screenshot
