#pragma once
// One long capture: the chosen region is grabbed again and again through the shell's capture
// service while its content scrolls (by the user, or by synthesised wheel clicks), each frame
// is stitched on, and a preview beside the region shows the result growing. Stopping hands the
// stitched image on; a frame that cannot be joined stops with a message.
#include "LongCapture/FrameStitcher.h"
#include "LongCapture/LongCapturePreview.h"
#include "LongCapture/WheelScroller.h"

#include "ZentKit/ZentTimer.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <chrono>
#include <functional>
#include <memory>

namespace screenshot {

class ShotModel;

class LongCaptureSession : public QObject {
public:
    // Between a frame's arrival and the next grab: the view gets time to scroll and redraw.
    static constexpr std::chrono::milliseconds interval{120};
    // Before the first grab, for the capture overlay to leave the screen, and before the result
    // goes on, for the preview to.
    static constexpr std::chrono::milliseconds settle{250};
    // Automatic scrolling ends after this many frames in a row that did not move.
    static constexpr int stillFramesAtEnd = 3;

    // `region` in global points (y up). `deliver` gets the stitched image and its pixels per point.
    LongCaptureSession(ShotModel* model, const QRectF& region, std::function<void(QImage, double)> deliver,
                       QObject* parent = nullptr, int maxHeight = FrameStitcher::defaultMaxHeight);
    ~LongCaptureSession() override;

    void start();
    // Stops and hands on what was stitched, a moment later.
    void finish();
    // Stops and throws the result away.
    void cancel();
    void setAutoScroll(bool on);

    bool running() const { return running_; }
    bool autoScrolling() const { return autoScroll_; }
    const FrameStitcher& stitcher() const { return stitcher_; }
    LongCapturePreview* preview() const { return preview_; }
    // Called once, when the session has ended in any way.
    std::function<void()> onEnded;

    // Where the preview goes: beside the region where there is room (right, left, below, above),
    // else in the screen corner farthest from it. Qt coordinates.
    static QRect previewPlace(const QRect& region, const QSize& size, const QRect& screen);

private:
    void tick();
    void take(const QImage& frame);
    void fail(const QString& message);
    void stop();
    void end();
    QRect regionOnScreen() const;

    QPointer<ShotModel> model_;
    QRectF region_;
    std::function<void(QImage, double)> deliver_;
    FrameStitcher stitcher_;
    WheelScroller wheel_;
    std::unique_ptr<zent::ZentTimer> timer_;
    QPointer<LongCapturePreview> preview_;
    QPointer<RegionOutline> outline_;
    double scale_ = 1;
    bool running_ = false;
    bool grabbing_ = false;
    bool autoScroll_ = false;
    int stillFrames_ = 0;
    int shownRows_ = 0;
};

}  // namespace screenshot
