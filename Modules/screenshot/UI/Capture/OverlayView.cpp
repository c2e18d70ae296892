/*
 * Stacks a still picture and the mask in one widget and keeps both at its full size. Mouse events
 * go past the picture, so the mask on top receives them.
 */
#include "Capture/OverlayView.h"

#include "Capture/OverlayMask.h"

#include <QPainter>

namespace screenshot {
namespace {

// The picture is painted once per expose, stretched to the view; interaction only redraws the mask.
class FrozenImage : public QWidget {
public:
    FrozenImage(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        // The image fills the whole widget, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), image_);
    }

private:
    QImage image_;
};

}  // namespace

OverlayView::OverlayView(QImage image, OverlayMask* mask, QWidget* parent) : QWidget(parent), mask_(mask) {
    image_ = new FrozenImage(std::move(image), this);
    // Reparenting makes this view the owner of the mask, which is deleted with it.
    mask_->setParent(this);
    mask_->raise();
}

QRectF OverlayView::fromLocalUp(const QRectF& local) const {
    // Normalized first, because the flip relies on bottom() being the largest y.
    QRectF r = local.normalized();
    return QRectF(r.x(), height() - r.bottom(), r.width(), r.height());
}

void OverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    image_->setGeometry(rect());
    mask_->setGeometry(rect());
}

}  // namespace screenshot
