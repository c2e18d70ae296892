#pragma once
// The annotation data over one base image and everything drawn from it: the view's picture,
// the final image, the mosaic blocks and blurs, mirroring, rotation, picking a mark, and the
// undo and redo history. No widget: the editor view draws it (over a capture and over a pin
// alike), and tests render it into images.
#include "Editor/ShotMark.h"

#include <QHash>
#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextDocument;

namespace screenshot {

class MarkCanvas {
public:
    MarkCanvas(QImage base, double imageScale);

    const QImage& base() const { return base_; }
    double imageScale() const { return imageScale_; }
    // In image points.
    QSizeF imageSize() const;
    const std::vector<ShotMark>& marks() const { return marks_; }
    std::vector<ShotMark>& marks() { return marks_; }
    bool mirrored() const { return mirrored_; }
    int rotated() const { return rotated_; }
    std::optional<ShotMark>& draft() { return draft_; }
    std::optional<QRectF>& textDrag() { return textDrag_; }
    bool isCached(const QUuid& id) const { return mosaicCache_.contains(id); }
    // The mark shown with a selection frame (live drawing only).
    std::optional<QUuid>& selected() { return selected_; }
    const std::optional<QUuid>& selected() const { return selected_; }

    // Into a painter whose origin is the image's top-left, y down; `live` adds the draft and the
    // text-box rubber band.
    void render(QPainter& painter, double unit, bool live);
    // The base with every mark at full pixel size; a null image when no bitmap can be made.
    QImage renderComposite();
    // The base itself while nothing was drawn, flipped or rotated.
    QImage renderImage(bool editingText);
    // The small image a mosaic mark stretches over its rectangle; null when it covers no pixel.
    QImage mosaicImage(const ShotMark& mark);
    // The blurred pixels a blur mark stretches over its area; null when it covers no pixel.
    QImage blurImage(const ShotMark& mark);
    // The laid-out text of a text mark at a unit (view points per image point).
    std::unique_ptr<QTextDocument> textDocument(const ShotMark& mark, double unit) const;
    // Its box in image points, measured at unit 1.
    QRectF textBox(const ShotMark& mark) const;

    // The newest mark whose shape contains the point (image points), strokes widened by `tolerance`.
    std::optional<QUuid> markAt(QPointF point, double tolerance) const;
    // What a mark covers in image points, text boxes included.
    QRectF markBounds(const ShotMark& mark) const;
    ShotMark* find(const QUuid& id);

    // History: every change below can be undone and redone; a new change drops what could be redone.
    void addMark(ShotMark mark);
    bool removeMark(const QUuid& id);
    // Keeps the marks as they are now for undo, before a change made in place (a move).
    void record();
    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    bool undo();
    bool redo();
    // The mark moved; its pixels underneath are taken anew.
    void moved(const QUuid& id);

    // Flips and turns act on the history as well, so that undo after them stays in place.
    void flipHorizontal();
    // Returns the new size in points; the old one when no bitmap could be made.
    QSizeF rotateClockwise();
    void setBase(QImage base);

private:
    void drawMark(QPainter& painter, const ShotMark& mark, double unit, int stepNumber);
    void drawSelection(QPainter& painter, double unit);
    void restore(std::vector<ShotMark> marks);
    void mapAll(const std::function<void(ShotMark&)>& change);
    // The pixels under an effect, outward to whole pixels and inside the image; a brushed
    // effect is drawn over exactly them (in image points), so that a stroke running off the
    // image does not stretch its pixels.
    QRect effectPixels(const ShotMark& mark) const;
    QRectF effectArea(const ShotMark& mark) const;
    // Crops the base under an effect; null when it covers no pixel.
    QImage effectCrop(const ShotMark& mark) const;
    QImage cachedEffect(const ShotMark& mark, const std::function<QImage()>& make);

    QImage base_;
    double imageScale_;
    std::vector<ShotMark> marks_;
    bool mirrored_ = false;
    int rotated_ = 0;
    QHash<QUuid, QImage> mosaicCache_;
    std::optional<ShotMark> draft_;
    std::optional<QRectF> textDrag_;
    std::optional<QUuid> selected_;
    std::vector<std::vector<ShotMark>> undoStack_;
    std::vector<std::vector<ShotMark>> redoStack_;
};

}  // namespace screenshot
