/*
 * Lets text in a picture be selected with the mouse, then copied or translated from a bubble.
 * analyze() fills the glyph map after a delay; mouse events move two caret positions over that
 * map, and releasing the button presents the bubble. The widget mask follows this state, so it
 * must be refreshed whenever the map, the selection, the size or the press changes. Delayed and
 * asynchronous answers carry a generation number and are dropped once it is out of date.
 */
#include "LiveText/LiveTextLayer.h"

#include "LiveText/SelectionBubbleView.h"
#include "Module/Pasteboard.h"
#include "Module/ShotHUD.h"
#include "Module/ShotModel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace screenshot {

LiveTextLayer::LiveTextLayer(ShotModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    updateHitArea();
}

LiveTextLayer::~LiveTextLayer() = default;

void LiveTextLayer::analyze(const QImage& image) {
    // Raising the number first makes any read still under way stale, even one that cancelling the
    // timer can no longer stop.
    ++analysisGen_;
    if (wait_) wait_->cancel();
    resetSelection();
    // Needed besides resetSelection(), which returns early when nothing is selected and would
    // leave a bubble from showBubble() standing.
    hideBubble();
    map_ = LiveTextMap();
    updateHitArea();
    update();
    if (!model_ || image.isNull()) return;
    if (!wait_) wait_ = model_->timers()();
    QPointer<LiveTextLayer> self(this);
    wait_->start(analysisDelay, [self, image, generation = analysisGen_] {
        // The guarded pointer covers a layer destroyed during the wait, the number a newer
        // picture. Both are tested again when the boxes arrive, since either can change in
        // between.
        if (!self || !self->model_ || self->analysisGen_ != generation) return;
        ++self->analyses_;
        self->model_->readLiveText(image, [self, generation](std::vector<OCRBox> boxes) {
            if (!self || self->analysisGen_ != generation) return;
            self->map_ = LiveTextMap(boxes);
            self->updateHitArea();
            self->update();
        });
    });
}

QString LiveTextLayer::selectedText() const {
    return map_.text(std::min(anchor_, focus_), std::max(anchor_, focus_));
}

void LiveTextLayer::resetSelection() {
    pressing_ = false;
    // Equal carets mean an empty selection, so there is no change to announce; the press has
    // already been ended either way.
    if (anchor_ == focus_) return;
    anchor_ = focus_ = 0;
    selectionChanged();
}

void LiveTextLayer::selectionChanged() {
    // Makes a translation still under way for the former selection stale.
    ++gen_;
    // The bubble shows again only once the selection settles (the button comes up).
    hideBubble();
    updateHitArea();
    update();
}

// Over text, and everywhere while a selection is active (a click away clears it), the layer
// takes the mouse; elsewhere clicks reach the editor below.
void LiveTextLayer::updateHitArea() {
    // A press lifts the mask before anything is selected, so the drag can start from a bare caret.
    if (pressing_ || hasActiveTextSelection())
        clearMask();
    else if (map_.empty())
        setMask(QRegion(-1, -1, 1, 1));  // an empty mask would mean none at all
    else
        setMask(map_.textRegion(size()));
}

void LiveTextLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateHitArea();
}

void LiveTextLayer::paintEvent(QPaintEvent*) {
    if (!hasActiveTextSelection()) return;
    QPainter painter(this);
    const QColor highlight(10, 132, 255, 90);
    // The carets may be in either order and the end is excluded: anchor 7 and focus 3 paint glyphs
    // 3 to 6.
    for (std::size_t i = std::min(anchor_, focus_); i < std::max(anchor_, focus_); ++i)
        painter.fillRect(map_.glyphRect(i, size()), highlight);
}

void LiveTextLayer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Read before the reset below, which would make it false. A click off the text is consumed if
    // it cleared a selection and otherwise ignored, so that it can pass to the parent.
    const bool hadSelection = hasActiveTextSelection();
    resetSelection();
    if (!map_.hasText(event->position(), size())) {
        // A click away from the text only clears the selection.
        if (!hadSelection) event->ignore();
        return;
    }
    pressing_ = true;
    anchor_ = focus_ = map_.caretAt(event->position(), size());
    updateHitArea();
}

void LiveTextLayer::mouseMoveEvent(QMouseEvent* event) {
    if (!pressing_) {
        setCursor(map_.hasText(event->position(), size()) ? Qt::IBeamCursor : Qt::ArrowCursor);
        return;
    }
    std::size_t caret = map_.caretAt(event->position(), size());
    // Movement within the same caret position changes nothing, which spares a repaint.
    if (caret == focus_) return;
    focus_ = caret;
    selectionChanged();
}

void LiveTextLayer::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressing_) return QWidget::mouseReleaseEvent(event);
    // Cleared before the mask is refreshed; otherwise a plain click without a drag would leave the
    // whole layer catching the mouse.
    pressing_ = false;
    updateHitArea();
    QString text = selectedText().trimmed();
    if (text.isEmpty()) return hideBubble();
    showBubble(text, event->position());
}

void LiveTextLayer::showBubble(const QString& text, QPointF point) {
    bubbleText_ = text;
    translated_.reset();
    translating_ = false;
    bubblePoint_ = point;
    presentBubble();
}

void LiveTextLayer::presentBubble() {
    QWidget* container = bubbleContainer_ ? bubbleContainer_.data() : this;
    QPointer<LiveTextLayer> self(this);
    SelectionBubbleView::Actions actions{
        [self] {
            if (self) self->copySelection();
        },
        [self] {
            if (self) self->translate();
        },
        [self] {
            if (self) self->copyTranslation();
        }};
    // The view gets its state when constructed, so each change of state presents a new one at the
    // remembered point.
    auto* view = new SelectionBubbleView(translated_, translating_, actions);
    QPointF at = container == this ? bubblePoint_ : container->mapFromGlobal(mapToGlobal(bubblePoint_));
    bubble_.present(view, container, at, true);
}

SelectionBubbleView* LiveTextLayer::bubble() const {
    // The cast holds because presentBubble() is the one place that gives bubble_ its content, and
    // it passes this type.
    PopChrome* host = bubble_.host();
    return host ? static_cast<SelectionBubbleView*>(host->content()) : nullptr;
}

void LiveTextLayer::hideBubble() {
    bubble_.dismiss();
    translated_.reset();
    translating_ = false;
}

void LiveTextLayer::copyText(const QString& text, const QString& message) {
    // The text has to be used before the bubble is hidden: copyTranslation() passes a reference
    // into translated_, which hideBubble() resets.
    Pasteboard::copyText(text);
    ShotHUD::show(message);
    resetSelection();
    hideBubble();
}

void LiveTextLayer::copySelection() {
    // From the keyboard there may be no bubble yet: the selection itself is copied.
    QString text = bubble() ? bubbleText_ : selectedText().trimmed();
    if (text.isEmpty()) return;
    copyText(text, "已复制文字");
}

void LiveTextLayer::copyTranslation() {
    if (!translated_) return;
    copyText(*translated_, "已复制译文");
}

void LiveTextLayer::translate() {
    if (!model_ || translating_ || !bubble()) return;
    // Set before the request goes out, so the bubble shows the waiting state and a second call
    // returns at the guard above.
    translating_ = true;
    presentBubble();
    QPointer<LiveTextLayer> self(this);
    model_->translate(bubbleText_.toStdString(), [self, generation = gen_, text = bubbleText_](TranslateResult result) {
        // Only for the bubble that asked: still shown, for the same selection.
        if (!self || !self->bubble() || self->gen_ != generation || self->bubbleText_ != text) return;
        self->translating_ = false;
        QString shown = QString::fromStdString(result.text);
        if (!result.ok) {
            shown = "翻译失败";
            if (result.message) shown += ":" + QString::fromStdString(*result.message);
        }
        // A failure message is stored like a translation, so copyTranslation() would copy it as
        // well.
        self->translated_ = shown;
        self->presentBubble();
    });
}

void LiveTextLayer::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (!visible) {
        resetSelection();
        hideBubble();
    }
}

}  // namespace screenshot
