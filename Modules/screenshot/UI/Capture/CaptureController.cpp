/*
 * Carries one screen capture from the request to its result. A request passes the permission
 * checks and an optional countdown, the capture service delivers a picture per display, and an
 * overlay goes up over each one. Pointer events then build selection_, and commit crops it and
 * hands the image to recognition, a long capture, a pin or the in-place editor. phase_ decides
 * what a mouse or key event means at each moment. cancel is the shared way out and also runs at
 * the start of present, so the state of a new capture must be set after it.
 */
#include "Capture/CaptureController.h"

#include "Capture/DelayCountdown.h"
#include "Capture/OverlayMask.h"
#include "Capture/OverlayPanel.h"
#include "Capture/OverlayView.h"
#include "Editor/EditorView.h"
#include "LiveText/LiveTextLayer.h"
#include "Module/Pasteboard.h"
#include "Module/ScreenSpace.h"
#include "Module/ShotHUD.h"
#include "Module/ShotModel.h"
#include "Pin/PinManager.h"
#include "Toolbar/EditorLink.h"
#include "Toolbar/ShotToolbar.h"

#include "ZentKit/Theme/ZentFocus.h"

#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace screenshot {

namespace G = SelectionGeometry;

namespace {

// One oversized picture refuses the whole capture. A side of exactly 16384 pixels passes and 16385
// does not. An empty list gives false, so grab tests for emptiness separately.
bool tooLarge(const zent::ZentCaptureService::Shots& shots) {
    for (const auto& shot : shots)
        if (shot->image().width() > CaptureController::maxPixels || shot->image().height() > CaptureController::maxPixels)
            return true;
    return false;
}

// Recognised text goes to the clipboard when quick recognition is set so, else to the pad
// (unless a later recognition took the pad meanwhile).
void deliverText(ShotModel& model, bool toClipboard, std::int64_t padGeneration, const std::string& text,
                 const std::vector<OCRBox>& boxes) {
    // This branch returns before the generation check below, which is why runOCR can pass 0 as
    // padGeneration when the text goes to the clipboard.
    if (toClipboard) {
        QString all = QString::fromStdString(text).trimmed();
        if (all.isEmpty()) return ShotHUD::show("没有识别到文字");
        Pasteboard::copyText(all);
        // The whole text was trimmed first, so section 0 is a line with visible characters. Blank
        // lines followed by "Hello" and "World" put both words on the clipboard and show only
        // "Hello".
        QString first = all.section('\n', 0, 0).trimmed();
        // A first line of 31 characters is shown as 30 plus the ellipsis. The clipboard already
        // holds the full text.
        if (first.size() > 30) first = first.left(30) + "…";
        return ShotHUD::show("已复制:" + first);
    }
    if (model.ocr().generation() != padGeneration) return;
    model.ocr().finish(text, boxes);
    model.ctx().showWindow("ocrpad");
}

}  // namespace

CaptureController::CaptureController(ShotModel* model) : model_(model) {}

// The overlay panels are created without a parent and held only by QPointer, so nothing else here
// would delete them if the controller went away during a capture.
CaptureController::~CaptureController() {
    cancel();
}

void CaptureController::begin(bool ocr) {
    begin(Mode::region, ocr);
}

void CaptureController::begin(Mode mode, bool ocr) {
    // Each flag covers a different stretch of time: the countdown, the wait for the service's
    // reply, the overlays, and a long capture. Dropping one would let a second request start
    // during that stretch.
    if (active_ || starting_ || countdown_ || (long_ && long_->running())) return;
    // Cleared only after the guard above, so a refused request cannot change the kind of capture
    // already running.
    longQuick_ = false;
    if (!model_) return;
    auto service = model_->ctx().capability<zent::ZentCaptureService>("capture");
    if (!service) {
        ShotHUD::show("截图能力不可用(模块未声明 capture)");
        return;
    }
    // On Wayland only the desktop's Screenshot portal captures; without one there is no way.
    if (ScreenSpace::onWayland() && !service->hasPermission()) {
        ShotHUD::show(ScreenSpace::waylandMessage);
        return;
    }
    if (!service->hasPermission()) {
        service->requestPermission();
        ShotHUD::show("需要「屏幕录制」权限:在系统设置里允许Karvo后重新截图");
        return;
    }
    // The window in front now is the one meant, whatever comes to the front during a delay.
    std::optional<std::uint32_t> target;
    if (mode == Mode::activeWindow) {
        auto windows = service->windowRects();
        if (windows.empty()) {
            ShotHUD::show("没有可截取的窗口");
            return;
        }
        // Only the ID is kept, not the frame. grab reads the window list again, so a window moved
        // during the delay is cut at its new place and one closed meanwhile is noticed.
        target = windows.front().windowID;
    }
    // A long capture starts from a selection made now; the delay is for what the user sets up.
    int delay = (ocr || noDelay_) ? 0 : model_->cfg().delaySeconds();
    if (delay == 0) return grab(mode, ocr, target);
    QPointer<CaptureController> self(this);
    countdown_ = new DelayCountdown(
        delay, model_->timers(),
        [self, mode, ocr, target] {
            if (!self) return;
            // The countdown is ended before the grab, so its pointer is already empty when the
            // capture begins.
            self->endCountdown();
            self->grab(mode, ocr, target);
        },
        [self] {
            if (!self) return;
            self->endCountdown();
            ShotHUD::show("已取消延时截图");
        });
}

// Does nothing without a countdown, so cancel can call it every time.
void CaptureController::endCountdown() {
    if (!countdown_) return;
    countdown_->stop();
    countdown_->deleteLater();  // it may be the one calling
    // Emptied at once, while the object itself is deleted later from the event loop. begin tests
    // this pointer and can accept a new capture straight away.
    countdown_ = nullptr;
}

// Asks the service for the pictures and continues in its reply. The model and the capability are
// looked up again because a countdown may lie between begin and this call.
void CaptureController::grab(Mode mode, bool ocr, std::optional<std::uint32_t> target) {
    if (!model_) return;
    auto service = model_->ctx().capability<zent::ZentCaptureService>("capture");
    if (!service) return ShotHUD::show("截图能力不可用(模块未声明 capture)");
    // Set before the request goes out, so that the reply is what clears it even if it were to
    // arrive within the call.
    starting_ = true;
    QElapsedTimer since;
    since.start();
    QPointer<CaptureController> self(this);
    // The service keeps the reply until it answers; a strong reference back would keep both alive.
    std::weak_ptr<zent::ZentCaptureService> weakService = service;
    service->captureDisplays([self, weakService, mode, ocr, target, since](zent::Outcome<zent::ZentCaptureService::Shots> shots) {
        auto service = weakService.lock();
        if (!self || !service) return;
        // Cleared ahead of the error returns below. Otherwise a failed capture would leave begin
        // refusing all later ones.
        self->starting_ = false;
        if (!shots) {
            ShotHUD::show(QString::fromStdString("截图失败:" + shots.errorMessage()));
            return;
        }
        if (shots.value().empty()) {
            ShotHUD::show("截图失败:此平台不支持该操作");
            return;
        }
        if (tooLarge(shots.value())) {
            ShotHUD::show(QString("截图失败:画面超过 %1×%1 像素,无法截取").arg(maxPixels));
            return;
        }
        auto windows = service->windowRects();
        // An empty target skips this check, so region and full screen captures go on whatever
        // windows are open.
        if (target && std::none_of(windows.begin(), windows.end(), [&](const auto& w) { return w.windowID == *target; })) {
            ShotHUD::show("要截取的窗口已关闭,截图取消");
            return;
        }
        // The local window list is moved away here. takeWhole must therefore run after present and
        // read windows_ and shots_, which present has filled.
        self->present(shots.value(), std::move(windows), ocr);
        // The clock started in grab, so the settings' delay is not counted. 84,600,000 ns divided
        // by 1e6 is 84.6 and prints as 85 ms.
        char line[160];
        std::snprintf(line, sizeof line, "[screenshot] 快捷键 → 覆盖层 %.0f ms(%d 屏)", double(since.nsecsElapsed()) / 1e6,
                      int(shots.value().size()));
        std::cerr << line << "\n";
        if (mode != Mode::region) self->takeWhole(mode, target);
    });
}

// Stands in for the user's selection: it works out a rectangle and a display and passes both to
// commit, so these modes end the same way as a dragged region.
void CaptureController::takeWhole(Mode mode, std::optional<std::uint32_t> target) {
    if (mode == Mode::fullScreen) {
        QPointF mouse = ScreenSpace::mouseLocation();
        // Display 0 is the fallback when no display contains the pointer.
        int index = 0;
        for (std::size_t i = 0; i < shots_.size(); ++i)
            if (displayFrame(static_cast<int>(i)).contains(mouse)) {
                index = static_cast<int>(i);
                break;
            }
        return commit(displayFrame(index), index);
    }
    // target is optional, and an empty one equals no window ID, so the search then fails and the
    // capture is cancelled.
    auto window = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.windowID == target; });
    if (window == windows_.end()) return cancel();
    // The display that shows most of the window takes it; what lies beyond that display is left out.
    int best = -1;
    // Starting from 0 with a strict comparison means a window with no visible area picks no
    // display, and a tie keeps the earlier one. A 1000 by 600 window with 700 columns on display 0
    // and 300 on display 1 gives 420000 against 180000, so display 0 gets a 700 by 600 crop.
    double bestArea = 0;
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        QRectF part = window->frame.normalized().intersected(displayFrame(static_cast<int>(i)));
        double area = part.width() * part.height();
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    if (best < 0) {
        cancel();
        return ShotHUD::show("要截取的窗口不在屏幕上");
    }
    commit(window->frame.normalized().intersected(displayFrame(best)), best);
}

void CaptureController::present(const zent::ZentCaptureService::Shots& shots, std::vector<zent::ZentWindowRect> windows,
                                bool ocr) {
    // Clears whatever an earlier capture left behind. It also resets active_, phase_ and the
    // lists, so the assignments below cannot move above it.
    cancel();
    shots_ = shots;
    windows_ = std::move(windows);
    ocrQuick_ = ocr;
    active_ = true;
    phase_ = Phase::select;
    QPointF mouse = ScreenSpace::mouseLocation();
    QPointer<CaptureController> self(this);
    // Panels are added in the order of shots_, one for each. The same index therefore names a
    // display's picture, its overlay and its mask throughout the class.
    for (std::size_t i = 0; i < shots_.size(); ++i) {
        const auto& shot = *shots_[i];
        auto* panel = new OverlayPanel;
        auto* mask = new OverlayMask(this, static_cast<int>(i));
        panel->setContentView(new OverlayView(shot.image(), mask));
        panel->onKey = [self](QKeyEvent* event) { return self ? self->key(event) : false; };
        panel->setGeometry(ScreenSpace::rectToQt(shot.frame()).toRect());
        panel->show();
        panel->raise();
        overlays_.emplace_back(panel);
    }
    // The keyboard goes to the overlay under the pointer, or to the first one when no display
    // contains it, so that Escape has a panel to arrive at.
    keyIndex_ = -1;
    for (std::size_t i = 0; i < shots_.size(); ++i)
        if (shots_[i]->frame().normalized().contains(mouse)) {
            keyIndex_ = static_cast<int>(i);
            break;
        }
    if (keyIndex_ < 0 && !overlays_.empty()) keyIndex_ = 0;
    if (keyIndex_ >= 0) zent::ZentFocus::makeKey(overlays_[keyIndex_]);
    setCursor(Cursor::crosshair);
    // Looks up the window under the resting pointer, so a highlight can appear before the mouse
    // first moves.
    moved(mouse);
}

// Ends the capture in any phase and also works when none is running, as the destructor and present
// call it unconditionally. Callers that still need a scale, a rectangle or a rendered image must
// copy it beforehand.
void CaptureController::cancel() {
    ++generation_;
    if (long_) long_->cancel();
    stitched_ = false;
    endCountdown();
    // The timer is stopped but kept, and moved uses it again in the next capture.
    if (hoverTask_) hoverTask_->cancel();
    for (auto& panel : overlays_) {
        if (!panel) continue;
        panel->hide();
        panel->setContentView(nullptr);
        // Deletion waits for the event loop because cancel can be called from the panel's own key
        // handler, which must return into a living object. Hiding happens at once.
        panel->deleteLater();
    }
    overlays_.clear();
    shots_.clear();
    windows_.clear();
    selection_.reset();
    selIndex_.reset();
    hover_.reset();
    // The editor, toolbar and live layer lived inside the overlay views, now going.
    editor_ = nullptr;
    toolbar_ = nullptr;
    if (liveLayer_) {
        liveLayer_->resetSelection();
        liveLayer_->hideBubble();
    }
    liveLayer_ = nullptr;
    swatch_.hide();
    adjusting_.reset();
    dragStart_.reset();
    tb_.setTool(ShotTool::none);
    tb_.setCodes(std::nullopt);
    active_ = false;
    phase_ = Phase::select;
    setCursor(Cursor::arrow);
}

// Returns true when the key was used. Escape comes first and ends the capture in every phase.
// While editing, the editor is asked next, so a key it accepts never triggers a shortcut below.
bool CaptureController::key(QKeyEvent* event) {
    // Ctrl stands where the Command key does elsewhere.
    bool command = event->modifiers() & Qt::ControlModifier;
    int k = event->key();
    if (k == Qt::Key_Escape) {
        cancel();
        return true;
    }
    if (phase_ == Phase::edit && editor_ && editor_->key(event)) return true;
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !command) {
        if (phase_ != Phase::edit) return false;
        toolAction(ToolItem::done);
        return true;
    }
    if (!command) return false;
    if (k == Qt::Key_S) {
        if (phase_ != Phase::edit) return false;
        toolAction(ToolItem::save);
        return true;
    }
    if (k == Qt::Key_C) {
        if (phase_ != Phase::edit) return false;
        // Text selected in the live layer wins over the image. Copying it leaves the capture open,
        // while the other branch copies the picture and closes the overlays.
        if (liveLayer_ && liveLayer_->hasActiveTextSelection()) {
            liveLayer_->copySelection();
        } else {
            toolAction(ToolItem::done);
        }
        return true;
    }
    if (k == Qt::Key_Z) {
        if (editor_) editor_->undo();
        return true;
    }
    return false;
}

void CaptureController::redraw() {
    for (auto& panel : overlays_)
        if (panel && panel->contentView()) panel->contentView()->mask()->update();
}

void CaptureController::setCursor(Cursor cursor) {
    cursor_ = cursor;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursor) {
    case Cursor::arrow: shape = Qt::ArrowCursor; break;
    case Cursor::crosshair: shape = Qt::CrossCursor; break;
    case Cursor::openHand: shape = Qt::OpenHandCursor; break;
    case Cursor::upDown: shape = Qt::SizeVerCursor; break;
    case Cursor::leftRight: shape = Qt::SizeHorCursor; break;
    }
    for (auto& panel : overlays_)
        if (panel && panel->contentView()) panel->contentView()->mask()->setCursor(shape);
}

// An index out of range gives an empty rectangle, which contains no point and intersects nothing,
// so callers can loop or look up without a check of their own.
QRectF CaptureController::displayFrame(int index) const {
    if (index < 0 || index >= static_cast<int>(shots_.size())) return {};
    return shots_[index]->frame().normalized();
}

// Shows the adjust cursor while editing and looks for a window to highlight while selecting. It
// does nothing during recognition or while the button is held.
void CaptureController::moved(QPointF point) {
    if (phase_ == Phase::edit) return updateEditCursor(point);
    if (phase_ == Phase::busy || dragStart_) return;
    setCursor(Cursor::crosshair);
    auto found = G::windowAt(windows_, point);
    if (found == hover_) return;
    if (!model_) return;
    // Made on first use by the model's timer factory.
    if (!hoverTask_) hoverTask_ = model_->timers()();
    QPointer<CaptureController> self(this);
    // The highlight follows only once the pointer rests.
    hoverTask_->start(hoverDelay, [self, found] {
        // The state is tested again because a press or a commit can happen within the 130 ms, and
        // a late highlight would then draw over a drag or the editor.
        if (!self || self->phase_ != Phase::select || self->dragStart_) return;
        self->hover_ = found;
        self->redraw();
    });
}

// In the select phase a press only records where it began, as click and drag cannot be told apart
// yet. While editing it starts a resize or a move, and only on the display that holds the
// selection.
void CaptureController::down(QPointF point, int index) {
    if (phase_ == Phase::select) {
        dragStart_ = point;
        dragIndex_ = index;
        dragging_ = false;
        return;
    }
    if (phase_ != Phase::edit) return;
    if (liveLayer_) {
        liveLayer_->resetSelection();
        liveLayer_->hideBubble();
    }
    if (!canAdjust() || !selection_ || !selIndex_ || index != *selIndex_) return;
    // Handles are tested before the interior, so a point that belongs to both resizes. The
    // starting rectangle is stored with the handle for dragged to work from.
    if (auto handle = G::handleAt(point, *selection_)) {
        adjusting_ = Resize{*handle, *selection_};
    } else {
        if (!selection_->contains(point)) return;
        // Keeps the grip point fixed under the pointer. A press at (130, 90) on a selection whose
        // corner is at (100, 50) stores (30, 40).
        adjusting_ = Move{point - selection_->topLeft()};
    }
    dragStart_ = point;
    if (editor_) editor_->hide();
    if (toolbar_) toolbar_->hide();
    if (liveLayer_) liveLayer_->hide();
}

void CaptureController::dragged(QPointF point) {
    if (!dragStart_) return;
    if (phase_ == Phase::select) {
        if (!dragging_) {
            QPointF d = point - *dragStart_;
            // Movement up to and including the threshold still counts as a click, so a slightly
            // shaky hand can pick a window. Once passed, dragging_ stays set even if the pointer
            // comes back.
            if (std::hypot(d.x(), d.y()) <= G::dragThreshold) return;
            dragging_ = true;
            hover_.reset();
            if (hoverTask_) hoverTask_->cancel();
        }
        // The end point is held inside the display where the press began, so a selection never
        // spans two pictures.
        QPointF p = G::clampInto(point, displayFrame(dragIndex_));
        selection_ = G::spanned(*dragStart_, p);
        selIndex_ = dragIndex_;
        redraw();
        return;
    }
    if (phase_ != Phase::edit || !adjusting_ || !selIndex_) return;
    QRectF display = displayFrame(*selIndex_);
    if (auto* resize = std::get_if<Resize>(&*adjusting_)) {
        // Computed from the rectangle at the press and not from the last result, so the steps of a
        // long drag do not add up errors.
        selection_ = G::resized(resize->handle, resize->start, point, display);
    } else if (selection_) {
        selection_ = G::moved(*selection_, point, std::get<Move>(*adjusting_).offset, display);
    }
    redraw();
}

void CaptureController::up(QPointF point) {
    if (!dragStart_) return;
    if (phase_ == Phase::select) {
        // Cleared first in this branch, because commit can open the editor and a leftover press
        // would make the next movement count as a drag.
        dragStart_.reset();
        QRectF d = displayFrame(dragIndex_);
        // Without a real drag this is a click. The window's frame is cut to the display clicked,
        // and a click on no window ends the capture.
        if (!dragging_ || !selection_) {
            // A click takes the window under it, looked up again: the highlight may not be up yet.
            if (auto window = G::windowAt(windows_, point))
                commit(window->frame.normalized().intersected(d), dragIndex_);
            else
                cancel();
            return;
        }
        if (G::tooSmall(*selection_, d))
            cancel();
        else
            commit(*selection_, dragIndex_);
        return;
    }
    dragStart_.reset();
    if (phase_ != Phase::edit || !adjusting_) return;
    // Must come before layoutEditor, which keeps the live layer hidden for as long as an
    // adjustment is set.
    adjusting_.reset();
    if (selection_ && selIndex_) {
        // Cut again from the frozen picture and not from the editor's image, so enlarging the
        // selection brings in pixels the earlier crop lacked.
        QImage image = crop(*selection_, *selIndex_);
        if (!image.isNull()) {
            if (editor_) editor_->setBase(image);
            if (liveLayer_) liveLayer_->analyze(image);
        }
    }
    if (editor_) editor_->show();
    if (toolbar_) toolbar_->show();
    layoutEditor();
    redraw();
}

void CaptureController::rightDown() {
    if (phase_ == Phase::select) cancel();
}

// Releasing an adjustment gives the editor a fresh crop as its base. That is allowed only while
// there are no marks, flips, turns or open text that belong to the old one, and no tool is waiting
// for the mouse. A stitched image has no frozen picture to be cropped from.
bool CaptureController::canAdjust() const {
    if (phase_ != Phase::edit || !editor_) return false;
    return !stitched_ && editor_->marks().empty() && !editor_->mirrored() && editor_->rotated() == 0 && !editor_->isEditingText() &&
           editor_->tool() == ShotTool::none;
}

// Tests handle first and interior second, the same order as down, so the cursor shows what a press
// would do.
void CaptureController::updateEditCursor(QPointF point) {
    if (!canAdjust() || !selection_) return setCursor(Cursor::arrow);
    auto handle = G::handleAt(point, *selection_);
    if (!handle) return setCursor(selection_->contains(point) ? Cursor::openHand : Cursor::arrow);
    switch (G::cursorFor(*handle)) {
    case G::HandleCursor::upDown: return setCursor(Cursor::upDown);
    case G::HandleCursor::leftRight: return setCursor(Cursor::leftRight);
    case G::HandleCursor::crosshair: return setCursor(Cursor::crosshair);
    }
}

// Returns a null image for a bad index or when no pixels fall within the rectangle, and callers
// must test for that. QImage::copy makes a deep copy, so the result stays valid after cancel
// empties shots_.
QImage CaptureController::crop(const QRectF& rect, int index) const {
    if (index < 0 || index >= static_cast<int>(shots_.size())) return {};
    auto pixels = G::cropRect(*shots_[index], rect);
    if (!pixels) return {};
    return shots_[index]->image().copy(*pixels);
}

// Every selection, clicked, dragged or taken whole, ends here. Quick recognition is tried first,
// then a long capture, then the pin setting, and the editor opens when none applies. An empty crop
// cancels.
void CaptureController::commit(const QRectF& rect, int index) {
    if (!model_) return cancel();
    QImage image = crop(rect, index);
    if (image.isNull()) return cancel();
    selection_ = rect;
    selIndex_ = index;
    hover_.reset();
    if (ocrQuick_) return runOCR(image);
    if (longQuick_) return startLong(rect, index);
    if (model_->cfg().pinMode()) {
        double scale = shots_[index]->scale();
        cancel();
        return pinAtOnce(image, scale, rect);
    }
    beginEdit(image, index);
}

void CaptureController::pinAtOnce(const QImage& image, double scale, const QRectF& rect) {
    model_->autoSave(image);
    if (model_->cfg().copiesOnPin()) Pasteboard::copyImage(image);
    model_->pins().open(image, scale, rect);
}

// Builds the editor, the live text layer and the toolbar as children of the overlay's view, so
// they go away with it. An index without a living overlay is ignored.
void CaptureController::beginEdit(const QImage& image, int index) {
    if (!model_ || index < 0 || index >= static_cast<int>(overlays_.size()) || !overlays_[index]) return;
    OverlayView* view = overlays_[index]->contentView();
    if (view == nullptr) return;
    // Set before the widgets exist because canAdjust, which layoutEditor asks, is false in any
    // other phase.
    phase_ = Phase::edit;
    auto* editor = new EditorView(image, shots_[index]->scale(), view);
    QPointer<CaptureController> self(this);
    editor->onChange = [self] {
        if (self) self->syncToolbar();
    };
    QPointer<OverlayView> host(view);
    QPointer<EditorView> weakEditor(editor);
    // The sampled point is in the editor's coordinates and is mapped to the overlay view, where
    // the swatch is shown. mapTo needs both widgets alive, hence the two guards.
    editor->onSample = [self, host, weakEditor](PickedColor c, QPointF at) {
        if (!self || !host || !weakEditor) return;
        self->swatch_.show(c, host, weakEditor->mapTo(host, at));
    };
    swatch_.onCopy = [self](QString text, QString message) {
        if (self && self->model_) Pasteboard::copyText(text);
        ShotHUD::show(message);
    };
    editor->show();
    editor_ = editor;

    auto* live = new LiveTextLayer(model_, view);
    live->setBubbleContainer(view);
    live->show();
    live->raise();
    liveLayer_ = live;
    live->analyze(image);

    // The toolbar state outlives a single capture, so what the last one left is reset before a
    // toolbar is built on it.
    tb_.setTool(ShotTool::none);
    tb_.setCanUndo(false);
    tb_.setHidden(model_->hiddenTools());
    auto* toolbar = new ShotToolbar(
        tb_, inlineGroups(),
        [self](ToolItem item) {
            if (self) self->toolAction(item);
        },
        [self](int index) {
            if (!self || !self->editor_) return;
            self->tb_.setColorIndex(index);
            self->editor_->setColor(shotPalette()[index].color);
            self->editor_->applyEditingStyle();
        },
        [self](double size) {
            if (!self || !self->editor_) return;
            self->tb_.setFontSize(size);
            self->editor_->setFontSize(size);
            self->editor_->applyEditingStyle();
        },
        view);
    EditorLink::connectOptions(*toolbar, tb_, editor);
    toolbar->show();
    // Raised after the live layer, which was itself raised over the editor. Otherwise the text
    // layer could cover the buttons.
    toolbar->raise();
    toolbar_ = toolbar;
    layoutEditor();
    redraw();
}

// Places the three widgets from selection_, the only record of where they belong, so it runs again
// after every change to it or to the editor.
void CaptureController::layoutEditor() {
    if (!selection_ || !selIndex_ || *selIndex_ >= static_cast<int>(overlays_.size())) return;
    OverlayPanel* panel = overlays_[*selIndex_];
    if (!panel || !panel->contentView()) return;
    OverlayView* view = panel->contentView();
    // Turns global points into points within the display. With the display's corner at (1920, 0),
    // a selection at (2000, 100) becomes (80, 100), and fromLocalUp then converts that for the
    // view.
    QRectF local = selection_->translated(-displayFrame(*selIndex_).topLeft());
    QRectF onView = view->fromLocalUp(local);
    if (editor_) {
        editor_->setGeometry(onView.toRect());
        editor_->update();
    }
    if (liveLayer_) {
        liveLayer_->setGeometry(onView.toRect());
        // Text can be selected only while the image is untouched and no tool is active. Otherwise
        // this layer, lying above the editor, would take the mouse from it.
        liveLayer_->setVisible(canAdjust() && !adjusting_);
    }
    if (toolbar_) {
        toolbar_->adjustSize();
        QSizeF size = toolbar_->sizeHint();
        QRectF bounds(0, 0, view->width(), view->height());
        QRectF frame = G::toolbarFrame(local, size, bounds);
        toolbar_->setGeometry(view->fromLocalUp(frame).toRect());
        toolbar_->raise();
    }
}

// Runs on each change the editor reports. The new layout is needed because a tool or a first mark
// changes canAdjust and with it the live layer's visibility.
void CaptureController::syncToolbar() {
    if (!editor_) return;
    EditorLink::show(tb_, *editor_);
    if (editor_->tool() != ShotTool::dropper) swatch_.hide();
    layoutEditor();
    redraw();
}

// Choosing the active tool again switches it off. It relies on toolAction having checked editor_.
void CaptureController::toggleTool(ShotTool tool) {
    editor_->setTool(editor_->tool() == tool ? ShotTool::none : tool);
}

// Runs a toolbar item or its shortcut. Actions that close the capture render first and cancel
// second, as cancel lets go of the editor. A null render leaves everything open.
void CaptureController::toolAction(ToolItem item) {
    if (!model_ || !editor_) return;
    QPointer<ShotModel> model = model_;
    auto render = [this]() { return editor_->renderImage(); };
    switch (item) {
    case ToolItem::copy:
    case ToolItem::done: {
        QImage image = render();
        if (image.isNull()) return;
        Pasteboard::copyImage(image);
        cancel();
        ShotHUD::show("已复制到剪贴板");
        return;
    }
    case ToolItem::dropper:
    case ToolItem::mosaic:
    case ToolItem::rect:
    case ToolItem::arrow:
    case ToolItem::text:
    case ToolItem::pen:
    case ToolItem::line:
    case ToolItem::ellipse:
    case ToolItem::highlighter:
    case ToolItem::step:
    case ToolItem::blur:
    // The optional is read unchecked, so each item listed above must have a tool in ToolItems.
    case ToolItem::select: return toggleTool(*ToolItems::tool(item));
    case ToolItem::qr: {
        QImage image = render();
        if (image.isNull()) return;
        QPointer<CaptureController> self(this);
        // The generation is stored when asking. cancel raises it, so codes found for a closed
        // capture do not reach the toolbar of the next.
        model->detectCodes(image, [self, generation = generation_](std::vector<BarCode> codes) {
            if (self && self->generation_ == generation) self->tb_.setCodes(std::move(codes));
        });
        return;
    }
    case ToolItem::flip: return editor_->flipHorizontal();
    case ToolItem::rotate: editor_->rotateClockwise(); return;
    case ToolItem::undo: return editor_->undo();
    case ToolItem::redo: return editor_->redo();
    case ToolItem::save: {
        QImage image = render();
        if (image.isNull()) return;
        // The overlays are hidden before the save panel opens, so they cannot cover it.
        cancel();
        model->saveWithPanel(image);
        return;
    }
    case ToolItem::copyPath: {
        QImage image = render();
        if (image.isNull()) return;
        cancel();
        model->copyPath(image);
        return;
    }
    case ToolItem::ocr: {
        QImage image = render();
        if (image.isNull()) return;
        if (toolbar_) toolbar_->hide();
        editor_->setTool(ShotTool::none);
        runOCR(image);
        return;
    }
    case ToolItem::longCapture:
        if (selection_ && selIndex_ && !stitched_) startLong(*selection_, *selIndex_);
        return;
    case ToolItem::pin: {
        QImage image = render();
        if (image.isNull() || !selection_ || !selIndex_) return;
        // The scale and the rectangle are copied out here because cancel empties shots_ and
        // selection_ before the pin opens.
        double scale = shots_[*selIndex_]->scale();
        QRectF at = *selection_;
        cancel();
        model->pins().open(image, scale, at);
        return;
    }
    }
}

// The busy phase makes the mouse handlers ignore input during recognition, while Escape still
// works.
void CaptureController::runOCR(const QImage& image) {
    if (!model_ || !selIndex_) return;
    phase_ = Phase::busy;
    if (liveLayer_) liveLayer_->hide();
    swatch_.hide();
    if (*selIndex_ < static_cast<int>(overlays_.size()) && overlays_[*selIndex_] && overlays_[*selIndex_]->contentView())
        overlays_[*selIndex_]->contentView()->mask()->startScan();
    redraw();
    // Quick recognition set to copy goes to the clipboard and leaves the pad alone.
    const bool toClipboard = ocrQuick_ && model_->cfg().quickOcrCopies();
    const std::int64_t padGeneration = toClipboard ? 0 : model_->ocr().begin();
    // Not tied to the capture: Escape during recognition still ends in the pad. Only the
    // capture that asked is closed, never one started meanwhile.
    QPointer<CaptureController> self(this);
    QPointer<ShotModel> model = model_;
    model_->recognizeText(image, [self, model, toClipboard, generation = generation_, padGeneration](
                                     std::string text, std::vector<OCRBox> boxes) {
        // A request made at generation 4 closes the capture only if the count is still 4. After
        // Escape it is 5, and after the next present 6, so that newer capture stays open and the
        // text is still delivered below.
        if (self && self->generation_ == generation) self->cancel();
        if (model) deliverText(*model, toClipboard, padGeneration, text, boxes);
    });
}

}  // namespace screenshot
