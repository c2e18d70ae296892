/*
 * Grabs one screen region over and over and joins the frames into a tall image. start() puts up
 * the outline and the preview and arms the timer; tick() asks the service for shots, and its
 * callback crops the region for take(), which stitches it, refreshes the preview and arms the next
 * tick. The loop is left through finish(), cancel() or fail(), which return at once unless
 * running_ is set, so a second call changes nothing. Timer, capture and preview callbacks hold a
 * QPointer because they may fire after the session is gone.
 */
#include "LongCapture/LongCaptureSession.h"

#include "Capture/SelectionGeometry.h"
#include "LongCapture/LongCapturePreview.h"
#include "Module/ScreenSpace.h"
#include "Module/ShotHUD.h"
#include "Module/ShotModel.h"

#include "ZentKit/Capture/ZentCaptureService.h"
#include "ZentKit/Theme/ZentFocus.h"

#include <QGuiApplication>
#include <QScreen>

namespace screenshot {

LongCaptureSession::LongCaptureSession(ShotModel* model, const QRectF& region,
                                       std::function<void(QImage, double)> deliver, QObject* parent, int maxHeight)
    : QObject(parent), model_(model), region_(region.normalized()), deliver_(std::move(deliver)), stitcher_(maxHeight) {}

// start() gives both windows no parent, so they are deleted here; a QPointer that is already null
// makes the delete harmless.
LongCaptureSession::~LongCaptureSession() {
    timer_.reset();
    delete preview_;
    delete outline_;
}

QRect LongCaptureSession::regionOnScreen() const {
    // Rounds outwards, so that partly covered points count: x 10.4 with width 10.2 becomes 10 to
    // 21, a width of 11.
    return ScreenSpace::rectToQt(region_).toAlignedRect();
}

QRect LongCaptureSession::previewPlace(const QRect& region, const QSize& size, const QRect& screen) {
    const int gap = RegionOutline::ring + 8;
    auto fits = [&](const QRect& r) { return screen.contains(r); };
    // Lines the preview up with the region's top but keeps it on the screen: a 480 high preview
    // for a region at 900 on a 1080 high screen goes to 600. The inner max keeps the clamp's
    // bounds in order when the preview is taller than the screen.
    const int y = std::clamp(region.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    const int x = std::clamp(region.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    // QRect's right() and bottom() are the last points inside, hence the + 1. A region from 100
    // with width 400 has right() 499, so the preview starts at 500 + 11 = 511.
    for (QRect r : {QRect(QPoint(region.right() + 1 + gap, y), size), QRect(QPoint(region.left() - gap - size.width(), y), size),
                    QRect(QPoint(x, region.bottom() + 1 + gap), size), QRect(QPoint(x, region.top() - gap - size.height()), size)})
        if (fits(r)) return r;
    // No room outside: the corner farthest from the region's centre; it may cover part of it.
    const QPoint c = region.center();
    const int left = c.x() < screen.center().x() ? screen.right() + 1 - size.width() : screen.left();
    const int top = c.y() < screen.center().y() ? screen.bottom() + 1 - size.height() : screen.top();
    return QRect(QPoint(left, top), size);
}

void LongCaptureSession::start() {
    if (running_ || !model_) return;
    running_ = true;
    const QRect onScreen = regionOnScreen();
    QScreen* screen = ScreenSpace::screenAt(region_.center());
    // Provisional: each cropped shot replaces it with its own scale.
    scale_ = screen ? screen->devicePixelRatio() : 1;
    outline_ = new RegionOutline(onScreen);
    outline_->show();
    preview_ = new LongCapturePreview(onScreen.width(), wheel_.available() ? QString() : wheel_.reason());
    const QRect area = screen ? screen->availableGeometry() : onScreen;
    const QSize size(LongCapturePreview::thumbWidth + 20, std::clamp(onScreen.height(), 240, std::min(480, area.height())));
    preview_->setGeometry(previewPlace(onScreen, size, area));
    QPointer<LongCaptureSession> self(this);
    preview_->onFinish = [self] {
        if (self) self->finish();
    };
    preview_->onCancel = [self] {
        if (self) self->cancel();
    };
    preview_->onAutoScroll = [self](bool on) {
        if (self) self->setAutoScroll(on);
    };
    preview_->show();
    zent::ZentFocus::makeKey(preview_);
    timer_ = model_->timers()();
    timer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(settle), [self] {
        if (self) self->tick();
    });
}

void LongCaptureSession::setAutoScroll(bool on) {
    // A request without a usable wheel leaves scrolling off, and the preview is told the resulting
    // state, not the requested one. The count restarts so that still frames from manual scrolling
    // don't end the automatic run at once.
    autoScroll_ = on && wheel_.available();
    stillFrames_ = 0;
    if (preview_) preview_->setAutoScrolling(autoScroll_);
}

void LongCaptureSession::tick() {
    // grabbing_ spans the asynchronous capture, so a tick during a pending grab does nothing.
    if (!running_ || grabbing_ || !model_) return;
    auto service = model_->ctx().capability<zent::ZentCaptureService>("capture");
    if (!service) return fail("截图能力不可用(模块未声明 capture)");
    grabbing_ = true;
    QPointer<LongCaptureSession> self(this);
    service->captureDisplays([self](zent::Outcome<zent::ZentCaptureService::Shots> shots) {
        if (!self || !self->running_) return;
        self->grabbing_ = false;
        if (!shots) return self->fail(QString::fromStdString("截图失败:" + shots.errorMessage()));
        const QPointF centre = self->region_.center();
        for (const auto& shot : shots.value()) {
            // A region across two screens is taken from the one that holds its centre.
            if (!shot->frame().normalized().contains(centre)) continue;
            auto pixels = SelectionGeometry::cropRect(*shot, self->region_);
            if (!pixels) break;
            self->scale_ = shot->scale();
            return self->take(shot->image().copy(*pixels));
        }
        self->fail("无法拼接:选区不在任何屏幕上");
    });
}

void LongCaptureSession::take(const QImage& frame) {
    FrameStitcher::Step step;
    try {
        step = stitcher_.add(frame);
    } catch (const StitchError& error) {
        return fail(QString::fromUtf8(error.what()));
    }
    if (preview_) {
        const int committed = stitcher_.committedHeight();
        // Only rows not yet shown are sent: with 800 shown and 950 committed, this asks for rows
        // 800 to 950. The tail is set afterwards, since it belongs below them.
        if (committed > shownRows_) preview_->append(stitcher_.committedRows(shownRows_, committed));
        shownRows_ = committed;
        preview_->setTail(stitcher_.tail());
        preview_->setStatus(QString("已拼接 %1 像素高%2").arg(stitcher_.height()).arg(autoScroll_ ? " · 自动滚动中" : ""));
    }
    // Checked after the preview update, so the last rows are shown; reaching the cap still
    // delivers the image.
    if (step.outcome == FrameStitcher::Outcome::capped) {
        ShotHUD::show(QString("长图已达最大高度 %1 像素,已自动停止").arg(stitcher_.maxHeight()));
        return finish();
    }
    stillFrames_ = step.outcome == FrameStitcher::Outcome::still ? stillFrames_ + 1 : 0;
    if (autoScroll_) {
        if (stillFrames_ >= stillFramesAtEnd) return finish();  // the view reached its end
        const QRect r = regionOnScreen();
        // Qt points become X pixels: a centre of (700, 400) at scale 2 is sent as (1400, 800). One
        // click per frame keeps the step small, as successive frames are joined to each other.
        wheel_.scrollDown((QPointF(r.center()) * scale_).toPoint(), 1);
    }
    QPointer<LongCaptureSession> self(this);
    // Armed only once the frame is dealt with, so a slow grab or stitch delays the next one
    // instead of piling up.
    timer_->start(interval, [self] {
        if (self) self->tick();
    });
}

void LongCaptureSession::fail(const QString& message) {
    if (!running_) return;
    ShotHUD::show(message);
    // What was joined before the failing frame is kept once the view had moved at all.
    if (stitcher_.committedHeight() > 0) return finish();
    // Nothing was committed, so this ends without delivering.
    end();
}

void LongCaptureSession::finish() {
    if (!running_) return;
    stop();
    // The result goes on once the preview has left the screen: what follows pictures it again.
    QPointer<LongCaptureSession> self(this);
    // stop() has cancelled the pending tick, so the same timer serves for this delay. running_ is
    // already false: a cancel() in the meantime no longer holds the result back.
    timer_->start(settle, [self] {
        if (!self) return;
        // An empty result is not delivered, but onEnded still runs.
        if (QImage result = self->stitcher_.image(); !result.isNull() && self->deliver_) self->deliver_(std::move(result), self->scale_);
        if (self->onEnded) self->onEnded();
    });
}

void LongCaptureSession::cancel() {
    if (!running_) return;
    end();
}

void LongCaptureSession::stop() {
    running_ = false;
    autoScroll_ = false;
    if (timer_) timer_->cancel();
    // Hidden, not deleted: this can run inside the preview's own onFinish or onCancel.
    if (preview_) preview_->hide();
    if (outline_) outline_->hide();
}

void LongCaptureSession::end() {
    stop();
    if (onEnded) onEnded();
}

}  // namespace screenshot
