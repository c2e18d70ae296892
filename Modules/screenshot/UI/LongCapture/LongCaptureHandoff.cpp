// The capture controller's side of a long capture: starting it from a selection, and taking
// its stitched image back into the capture's usual ending (a pin at once, or the editor).
#include "Capture/CaptureController.h"
#include "LongCapture/LongCaptureSession.h"
#include "Module/ShotHUD.h"
#include "Module/ShotModel.h"

#include <algorithm>

namespace screenshot {

namespace {

// The editor shows the tall image shrunk to fit the display, under the region's centre.
QRectF stitchedFrame(const QSizeF& natural, const QRectF& region, const QRectF& display) {
    const double k = std::min({1.0, 0.9 * display.width() / std::max(1.0, natural.width()),
                               0.85 * display.height() / std::max(1.0, natural.height())});
    QRectF frame(QPointF(), natural * k);
    frame.moveCenter(QPointF(region.center().x(), display.center().y()));
    frame.moveLeft(std::clamp(frame.left(), display.left(), std::max(display.left(), display.right() - frame.width())));
    return frame;
}

}  // namespace

void CaptureController::beginLong() {
    if (active_ || starting_ || countdown_) return;
    noDelay_ = true;
    begin(false);
    noDelay_ = false;
    // The pictures may already be up (a service that answers at once) or still on their way.
    longQuick_ = active_ || starting_;
    redraw();
}

void CaptureController::startLong(const QRectF& rect, int index) {
    if (!model_ || (long_ && long_->running()) || index < 0 || index >= static_cast<int>(shots_.size())) return;
    const QRectF region = rect.intersected(displayFrame(index));
    cancel();
    longQuick_ = false;
    QPointer<CaptureController> self(this);
    auto* session = new LongCaptureSession(model_, region, [self, region](QImage image, double scale) {
        if (self) self->presentStitched(image, scale, region);
    }, this);
    session->onEnded = [session] { session->deleteLater(); };
    long_ = session;
    session->start();
}

void CaptureController::presentStitched(const QImage& image, double scale, const QRectF& region) {
    if (!model_ || image.isNull() || active_ || starting_) return;
    if (model_->cfg().pinMode()) return pinAtOnce(image, scale, region);
    auto service = model_->ctx().capability<zent::ZentCaptureService>("capture");
    if (!service) return ShotHUD::show("截图能力不可用(模块未声明 capture)");
    starting_ = true;
    QPointer<CaptureController> self(this);
    std::weak_ptr<zent::ZentCaptureService> weakService = service;
    // Fresh pictures of the displays to edit over, as any capture has.
    service->captureDisplays([self, weakService, image, region](zent::Outcome<zent::ZentCaptureService::Shots> shots) {
        auto service = weakService.lock();
        if (!self || !service) return;
        self->starting_ = false;
        if (!shots || shots.value().empty()) {
            ShotHUD::show(QString::fromStdString("截图失败:" + (shots ? std::string("此平台不支持该操作") : shots.errorMessage())));
            return;
        }
        self->present(shots.value(), service->windowRects(), false);
        int index = 0;
        for (std::size_t i = 0; i < self->shots_.size(); ++i)
            if (self->shots_[i]->frame().normalized().contains(region.center())) index = static_cast<int>(i);
        const double scale = self->shots_[index]->scale();
        const QRectF display = self->displayFrame(index);
        self->selection_ = stitchedFrame(QSizeF(image.width() / scale, image.height() / scale), region, display);
        self->selIndex_ = index;
        self->hover_.reset();
        self->beginEdit(image, index);
        self->stitched_ = true;
        // The shrunk selection is no region of the screen to start another long capture on.
        auto hidden = self->model_->hiddenTools();
        hidden.insert(ToolItems::rawValue(ToolItem::longCapture));
        self->tb_.setHidden(std::move(hidden));
        self->layoutEditor();
    });
}

}  // namespace screenshot
