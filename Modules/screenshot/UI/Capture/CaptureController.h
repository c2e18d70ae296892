#pragma once
// One capture from the hotkey to its result: the frozen display pictures and the window list
// from the shell's capture service, an overlay over every display, the selection (a window or
// a dragged region, then moved and resized with handles), and what becomes of it: a pinned
// image, the in-place editor, or text recognition.
#include "Capture/DelayCountdown.h"
#include "Capture/SelectionGeometry.h"
#include "Editor/EditorView.h"
#include "LiveText/LiveTextLayer.h"
#include "LongCapture/LongCaptureSession.h"
#include "Toolbar/ShotToolbar.h"
#include "LiveText/SwatchPresenter.h"
#include "ZentKit/ZentTimer.h"
#include "Toolbar/ToolItem.h"
#include "Toolbar/ToolbarState.h"

#include "ZentKit/Capture/ZentCaptureService.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QKeyEvent;

namespace screenshot {

class OverlayPanel;
class ShotModel;

class CaptureController : public QObject {
    Q_OBJECT

public:
    enum class Phase { select, edit, busy };
    // What a capture takes: a region the user picks, the whole screen under the pointer, or
    // the active window as it is when the capture is asked for.
    enum class Mode { region, fullScreen, activeWindow };
    // Pictures wider or taller than this are refused rather than allocated.
    static constexpr int maxPixels = 16384;
    struct Move {
        QPointF offset;
    };
    struct Resize {
        int handle;
        QRectF start;
    };
    using Adjust = std::variant<Move, Resize>;
    enum class Cursor { arrow, crosshair, openHand, upDown, leftRight };
    static constexpr std::chrono::milliseconds hoverDelay{130};

    explicit CaptureController(ShotModel* model);
    ~CaptureController() override;

    void begin(bool ocr);
    // Waits the settings' delay first (not for quick recognition), with a countdown Esc ends.
    void begin(Mode mode, bool ocr = false);
    void present(const zent::ZentCaptureService::Shots& shots, std::vector<zent::ZentWindowRect> windows, bool ocr);
    void cancel();
    bool key(QKeyEvent* event);
    void redraw();

    // Mouse, in global points.
    void moved(QPointF point);
    void down(QPointF point, int index);
    void dragged(QPointF point);
    void up(QPointF point);
    void rightDown();
    bool canAdjust() const;
    void updateEditCursor(QPointF point);
    void commit(const QRectF& rect, int index);
    QImage crop(const QRectF& rect, int index) const;

    // Editing in the overlay.
    void beginEdit(const QImage& image, int index);
    void layoutEditor();
    void syncToolbar();
    void toolAction(ToolItem item);
    void runOCR(const QImage& image);

    // Long capture: a capture whose selection is grabbed while it scrolls (LongCapture/).
    void beginLong();
    void startLong(const QRectF& rect, int index);
    void presentStitched(const QImage& image, double scale, const QRectF& region);
    LongCaptureSession* longSession() const { return long_; }
    bool longQuick() const { return longQuick_; }
    bool stitched() const { return stitched_; }

    // State, read by the overlays and by tests.
    bool active() const { return active_; }
    bool starting() const { return starting_; }
    DelayCountdown* countdown() const { return countdown_; }
    bool ocrQuick() const { return ocrQuick_; }
    Phase phase() const { return phase_; }
    const zent::ZentCaptureService::Shots& shots() const { return shots_; }
    const std::vector<zent::ZentWindowRect>& windows() const { return windows_; }
    const std::vector<QPointer<OverlayPanel>>& overlays() const { return overlays_; }
    const std::optional<QRectF>& selection() const { return selection_; }
    const std::optional<int>& selIndex() const { return selIndex_; }
    const std::optional<zent::ZentWindowRect>& hover() const { return hover_; }
    bool pressing() const { return dragStart_.has_value(); }
    const std::optional<Adjust>& adjusting() const { return adjusting_; }
    EditorView* editor() const { return editor_; }
    ShotToolbar* toolbar() const { return toolbar_; }
    LiveTextLayer* liveLayer() const { return liveLayer_; }
    SwatchPresenter& swatch() { return swatch_; }
    ToolbarState& tb() { return tb_; }
    Cursor cursor() const { return cursor_; }
    // The overlay whose panel was made key (the keyboard's target).
    int keyIndex() const { return keyIndex_; }
    // Raised whenever a capture starts or ends; an answer that comes back for an older one is
    // dropped, so that it cannot act on the capture that followed.
    std::int64_t generation() const { return generation_; }

private:
    void setCursor(Cursor cursor);
    QRectF displayFrame(int index) const;
    void toggleTool(ShotTool tool);
    void pinAtOnce(const QImage& image, double scale, const QRectF& rect);
    void grab(Mode mode, bool ocr, std::optional<std::uint32_t> target);
    // Shows the overlays and takes the whole display or the target window at once.
    void takeWhole(Mode mode, std::optional<std::uint32_t> target);
    void endCountdown();

    QPointer<ShotModel> model_;
    bool active_ = false;
    bool starting_ = false;
    QPointer<DelayCountdown> countdown_;
    bool ocrQuick_ = false;
    Phase phase_ = Phase::select;
    zent::ZentCaptureService::Shots shots_;
    std::vector<zent::ZentWindowRect> windows_;
    std::vector<QPointer<OverlayPanel>> overlays_;
    std::optional<QRectF> selection_;
    std::optional<int> selIndex_;
    std::optional<zent::ZentWindowRect> hover_;
    std::unique_ptr<zent::ZentTimer> hoverTask_;
    std::optional<QPointF> dragStart_;
    int dragIndex_ = 0;
    bool dragging_ = false;
    std::optional<Adjust> adjusting_;
    QPointer<EditorView> editor_;
    QPointer<ShotToolbar> toolbar_;
    QPointer<LiveTextLayer> liveLayer_;
    SwatchPresenter swatch_;
    ToolbarState tb_;
    Cursor cursor_ = Cursor::arrow;
    int keyIndex_ = -1;
    std::int64_t generation_ = 0;
    QPointer<LongCaptureSession> long_;
    bool longQuick_ = false;
    bool noDelay_ = false;  // set while a long capture starts its selection
    bool stitched_ = false;  // the editor shows a long capture, not a crop of the frozen screen
};

}  // namespace screenshot
