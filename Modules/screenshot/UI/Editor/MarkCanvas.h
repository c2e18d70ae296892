#pragma once
// The annotation data over one base image and everything drawn from it: the view's picture,
// the final image, the mosaic blocks, mirroring, rotation and undo. No widget: the editor view
// draws it, and tests render it into images.
#include "Editor/ShotMark.h"

#include <QHash>
#include <QImage>
#include <QSizeF>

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

    // Into a painter whose origin is the image's top-left, y down; `live` adds the draft and the
    // text-box rubber band.
    void render(QPainter& painter, double unit, bool live);
    // The base with every mark at full pixel size; a null image when no bitmap can be made.
    QImage renderComposite();
    // The base itself while nothing was drawn, flipped or rotated.
    QImage renderImage(bool editingText);
    // The small image a mosaic mark stretches over its rectangle; null when it covers no pixel.
    QImage mosaicImage(const ShotMark& mark);
    // The laid-out text of a text mark at a unit (view points per image point).
    std::unique_ptr<QTextDocument> textDocument(const ShotMark& mark, double unit) const;
    // Its box in image points, measured at unit 1.
    QRectF textBox(const ShotMark& mark) const;

    void flipHorizontal();
    // Returns the new size in points; the old one when no bitmap could be made.
    QSizeF rotateClockwise();
    // Drops the newest mark and its mosaic; false when there was none.
    bool popLast();
    void setBase(QImage base);

private:
    void drawMark(QPainter& painter, const ShotMark& mark, double unit);

    QImage base_;
    double imageScale_;
    std::vector<ShotMark> marks_;
    bool mirrored_ = false;
    int rotated_ = 0;
    QHash<QUuid, QImage> mosaicCache_;
    std::optional<ShotMark> draft_;
    std::optional<QRectF> textDrag_;
};

}  // namespace screenshot
