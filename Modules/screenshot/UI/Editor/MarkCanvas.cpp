/*
 * Holds the marks in image points over a base image kept in pixels, and draws both at whatever
 * scale the caller passes as `unit`. The same drawing path serves the screen and the final image:
 * `render` hands each mark to `drawMark`, and the composite simply uses the image scale as its
 * unit. Mosaics and blurs are computed from the base's pixels and cached by mark id, so code that
 * changes a mark's geometry or the base has to drop the cached image. Undo and redo work on copies
 * of the whole mark list, taken before a change.
 */
#include "Editor/MarkCanvas.h"

#include "Editor/BoxBlur.h"
#include "Editor/MarkGeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace screenshot {

// `imageScale_` is pixels per image point. Zero or a negative value falls back to 1, because sizes
// are divided by it later.
MarkCanvas::MarkCanvas(QImage base, double imageScale) : base_(std::move(base)), imageScale_(imageScale > 0 ? imageScale : 1) {}

// Pixels divided by the scale: a base 3000 pixels wide at scale 2 is 1500 points wide.
QSizeF MarkCanvas::imageSize() const {
    return QSizeF(base_.width() / imageScale_, base_.height() / imageScale_);
}

// Coordinates are multiplied by `unit` one by one; the painter itself is not scaled. Widths that
// should stay constant on screen, such as the selection frame's, can therefore be given as they
// are.
void MarkCanvas::render(QPainter& painter, double unit, bool live) {
    QSizeF size = imageSize() * unit;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), base_);
    painter.restore();
    // Steps are numbered by their place among the steps, so removing one renumbers the rest.
    int steps = 0;
    // List order is stacking order, so later marks cover earlier ones. Only steps advance the
    // counter, whatever lies between them.
    for (const auto& mark : marks_) drawMark(painter, mark, unit, mark.kind == ShotMark::Kind::step ? ++steps : 0);
    // The draft is not in `marks_` yet, so a step being placed previews the next number: with
    // three steps drawn it shows 4. Other kinds ignore the number.
    if (live && draft_) drawMark(painter, *draft_, unit, steps + 1);
    if (live && selected_) drawSelection(painter, unit);
    if (live && textDrag_) {
        QRectF r(textDrag_->topLeft() * unit, textDrag_->size() * unit);
        painter.save();
        painter.fillRect(r, QColor(10, 132, 255, static_cast<int>(0.08 * 255 + 0.5)));
        QPen pen(QColor(10, 132, 255, static_cast<int>(0.9 * 255 + 0.5)), 1);
        pen.setDashPattern({5, 4});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        painter.restore();
    }
}

namespace {

QPen roundPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Pen and highlighter paths at a unit.
QPainterPath scaledPath(const std::vector<QPointF>& points, double unit) {
    // Only the points are scaled here; callers scale the line width themselves when they build the
    // pen or the stroker.
    std::vector<QPointF> scaled;
    scaled.reserve(points.size());
    for (QPointF p : points) scaled.push_back(p * unit);
    return MarkGeometry::polyline(scaled);
}

// A brushed effect shows only under its stroke.
void clipToBrush(QPainter& painter, const ShotMark& mark, double unit) {
    if (!mark.isBrushed()) return;
    // The brush area is in image points and is mapped to painter units first. Intersecting keeps a
    // clip the caller had set, and the `restore` at the end of `drawMark` lifts this one again.
    painter.setClipPath(QTransform::fromScale(unit, unit).map(MarkGeometry::brushArea(mark)), Qt::IntersectClip);
}

}  // namespace

// Must be called only while `selected_` holds an id. An id that matches no mark draws nothing.
void MarkCanvas::drawSelection(QPainter& painter, double unit) {
    const ShotMark* mark = find(*selected_);
    if (!mark) return;
    QRectF box = markBounds(*mark);
    QRectF r(box.topLeft() * unit, box.size() * unit);
    // The margin is 3 painter units whatever the unit is, so the frame keeps its distance from the
    // mark at each zoom.
    r.adjust(-3, -3, 3, 3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Two dash patterns over each other read on light and on dark pixels alike.
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    QPen dash(QColor(10, 132, 255), 1);
    dash.setDashPattern({4, 3});
    painter.setPen(dash);
    painter.drawRect(r);
    painter.restore();
}

// Painter changes made in a case last until the `restore` after the switch. Cases with nothing to
// draw therefore leave by `break`, not by `return`, which would skip it and leak state into the
// next mark.
void MarkCanvas::drawMark(QPainter& painter, const ShotMark& mark, double unit, int stepNumber) {
    QRectF r(mark.rect().topLeft() * unit, mark.rect().size() * unit);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (mark.kind) {
    case ShotMark::Kind::rect: {
        QPen pen(mark.color, unit * mark.lineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        break;
    }
    case ShotMark::Kind::arrow: {
        QPointF s = mark.p0 * unit, e = mark.p1 * unit;
        double length = std::hypot(e.x() - s.x(), e.y() - s.y());
        // An arrow this short has no usable direction, so nothing is drawn.
        if (length <= 1) break;
        double a = std::atan2(e.y() - s.y(), e.x() - s.x());
        // The head grows with the line width but is at least 22% of the length. At width 3 and
        // unit 1 the first term gives 11, so a 40 long arrow has a head of 11 and a 100 long one a
        // head of 22.
        double head = std::max(11.0 / 3.0 * mark.lineWidth * unit, 0.22 * length);
        QPen pen(mark.color, unit * mark.lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The shaft stops short of the tip so that its round cap does not stick out past the
        // point. The head's base lies about 0.9 of `head` back (the cosine of 0.45), so an end at
        // 0.8 is still covered by the head.
        painter.drawLine(s, e - QPointF(std::cos(a), std::sin(a)) * 0.8 * head);
        QPainterPath tip;
        tip.moveTo(e);
        tip.lineTo(e - QPointF(std::cos(a - 0.45), std::sin(a - 0.45)) * head);  // 0.45 rad: half the head's angle
        tip.lineTo(e - QPointF(std::cos(a + 0.45), std::sin(a + 0.45)) * head);
        tip.closeSubpath();
        tip.setFillRule(Qt::WindingFill);
        painter.fillPath(tip, mark.color);
        break;
    }
    case ShotMark::Kind::mosaic: {
        // A brushed mark is drawn over the exact pixels that were cropped, already cut to the
        // image, so that image and target match.
        if (mark.isBrushed()) r = QRectF(effectArea(mark).topLeft() * unit, effectArea(mark).size() * unit);
        if (r.width() < 1 || r.height() < 1) break;
        QImage small = mosaicImage(mark);
        if (small.isNull()) break;
        clipToBrush(painter, mark, unit);
        // No smoothing: every small pixel becomes a visible block.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(r, small);
        break;
    }
    case ShotMark::Kind::blur: {
        if (mark.isBrushed()) r = QRectF(effectArea(mark).topLeft() * unit, effectArea(mark).size() * unit);
        if (r.width() < 1 || r.height() < 1) break;
        QImage blurred = blurImage(mark);
        if (blurred.isNull()) break;
        clipToBrush(painter, mark, unit);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(r, blurred);
        break;
    }
    case ShotMark::Kind::line: {
        painter.setPen(roundPen(mark.color, unit * mark.lineWidth));
        painter.drawLine(mark.p0 * unit, mark.p1 * unit);
        break;
    }
    case ShotMark::Kind::ellipse: {
        painter.setPen(roundPen(mark.color, unit * mark.lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(r);
        break;
    }
    case ShotMark::Kind::pen: {
        painter.setPen(roundPen(mark.color, unit * mark.lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(scaledPath(mark.points, unit));
        break;
    }
    case ShotMark::Kind::highlighter: {
        // One stroke of the whole path: where it crosses itself it does not get darker.
        QColor ink = mark.color;
        ink.setAlphaF(0.4f);
        // The stroke is turned into an area and filled. A pen on top would add a second
        // translucent layer along its edge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        QPainterPathStroker stroker;
        stroker.setWidth(unit * mark.lineWidth);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        painter.drawPath(stroker.createStroke(scaledPath(mark.points, unit)).simplified());
        break;
    }
    case ShotMark::Kind::step: {
        double radius = MarkGeometry::stepRadius(mark) * unit;
        QPointF centre = mark.p0 * unit;
        painter.setPen(QPen(Qt::white, std::max(1.0, 0.12 * radius)));
        painter.setBrush(mark.color);
        painter.drawEllipse(centre, radius, radius);
        QFont font;
        // Two digits get a smaller font to fit the circle: at radius 20, step 9 is 23 pixels high
        // and step 10 is 19. The lower bound is there because a pixel size must be positive.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(radius * (stepNumber > 9 ? 0.95 : 1.15)))));
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        // Dark digits on the light palette colours (yellow, white), white on the rest.
        painter.setPen(mark.color.lightnessF() > 0.7 ? QColor(Qt::black) : QColor(Qt::white));
        painter.drawText(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), Qt::AlignCenter,
                         QString::number(stepNumber));
        break;
    }
    case ShotMark::Kind::text: {
        // The document is laid out at the target unit already, so the painter is only moved, never
        // scaled. Its text has no colour of its own and takes the palette's, which lets one layout
        // be drawn twice, as shadow and as text.
        auto doc = textDocument(mark, unit);
        double shadowAlpha = mark.color.rgb() == QColor(Qt::white).rgb() ? 0.32 : 0.24;
        // The platform's blurred shadow is stood in for by one unblurred copy half a unit down.
        QAbstractTextDocumentLayout::PaintContext shadow;
        shadow.palette.setColor(QPalette::Text, QColor(0, 0, 0, static_cast<int>(shadowAlpha * 255 + 0.5)));
        painter.translate(mark.p0 * unit + QPointF(0, 0.5 * unit));
        doc->documentLayout()->draw(&painter, shadow);
        // Takes back the shadow's offset so that the text itself starts at `p0`.
        painter.translate(0, -0.5 * unit);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, mark.color);
        doc->documentLayout()->draw(&painter, context);
        break;
    }
    }
    painter.restore();
}

std::unique_ptr<QTextDocument> MarkCanvas::textDocument(const ShotMark& mark, double unit) const {
    auto doc = std::make_unique<QTextDocument>();
    double size = mark.fontSize * unit;
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(QFont::Bold);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    QTextOption option;
    option.setWrapMode(mark.wrapWidth ? QTextOption::WordWrap : QTextOption::NoWrap);
    doc->setDefaultTextOption(option);
    doc->setPlainText(mark.text);
    QTextBlockFormat block;
    block.setLineHeight(1.28 * size, QTextBlockFormat::FixedHeight);
    // A block format applies to blocks that exist, so this has to come after the text is set.
    QTextCursor cursor(doc.get());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(block);
    if (mark.wrapWidth) doc->setTextWidth(*mark.wrapWidth * unit);
    return doc;
}

QRectF MarkCanvas::textBox(const ShotMark& mark) const {
    auto doc = textDocument(mark, 1);
    QSizeF measured = doc->size();
    // A wrapped text keeps its full set width even when its lines are shorter; an unwrapped one is
    // as wide as its longest line.
    double width = mark.wrapWidth ? *mark.wrapWidth : doc->idealWidth();
    return QRectF(mark.p0, QSizeF(width, measured.height()));
}

// At scale 2, an extent from 10.3 to 20.4 points becomes 20.6 to 40.8 pixels and is widened to
// pixels 20 through 40, which is 21 pixels. The `- 1` is needed because a `QRect` built from two
// points includes the second one. A mark wholly off the image gives an empty rectangle.
QRect MarkCanvas::effectPixels(const ShotMark& mark) const {
    QRectF r = mark.isBrushed() ? MarkGeometry::bounds(mark) : mark.rect();
    QRectF scaled(r.topLeft() * imageScale_, r.size() * imageScale_);
    // The integral rectangle: outward to whole pixels.
    QRect pixels(QPoint(static_cast<int>(std::floor(scaled.left())), static_cast<int>(std::floor(scaled.top()))),
                 QPoint(static_cast<int>(std::ceil(scaled.right())) - 1, static_cast<int>(std::ceil(scaled.bottom())) - 1));
    return pixels.intersected(base_.rect());
}

QRectF MarkCanvas::effectArea(const ShotMark& mark) const {
    QRect pixels = effectPixels(mark);
    return QRectF(QPointF(pixels.topLeft()) / imageScale_, QSizeF(pixels.size()) / imageScale_);
}

QImage MarkCanvas::effectCrop(const ShotMark& mark) const {
    QRect pixels = effectPixels(mark);
    // `QImage::copy` given a null rectangle copies the whole image, so an effect that covers no
    // pixel must stop here.
    if (pixels.width() < 1 || pixels.height() < 1) return {};
    return base_.copy(pixels);
}

// A hit returns without comparing geometry, so a mark changed in place keeps its old picture until
// `moved` or a cache clear drops the entry. Mosaic and blur share the cache, which works because
// the key is the mark's id. Null results are not stored and are tried again on the next draw.
QImage MarkCanvas::cachedEffect(const ShotMark& mark, const std::function<QImage()>& make) {
    if (auto it = mosaicCache_.constFind(mark.id); it != mosaicCache_.constEnd()) return *it;
    QImage made = make();
    if (made.isNull()) return {};
    // A mark being dragged changes on every move: it is not cached.
    if (!(draft_ && draft_->id == mark.id)) mosaicCache_.insert(mark.id, made);
    return made;
}

QImage MarkCanvas::mosaicImage(const ShotMark& mark) {
    return cachedEffect(mark, [&]() -> QImage {
        QImage crop = effectCrop(mark);
        if (crop.isNull()) return {};
        QRectF r = mark.rect();
        // A brush's blocks follow its width; a rectangle's grow to an eighth of its shorter side.
        double points = mark.isBrushed() ? std::max(7.0, 0.5 * mark.lineWidth) : std::max(7.0, 0.125 * std::min(r.width(), r.height()));
        double block = imageScale_ * points;
        // Rounding down makes blocks at least the wanted size. A 200 by 80 point rectangle at
        // scale 2 has blocks of 10 points, or 20 pixels, so its 400 by 160 pixel crop shrinks to
        // 20 by 8.
        int w = std::max(1, static_cast<int>(crop.width() / block));
        int h = std::max(1, static_cast<int>(crop.height() / block));
        QImage small(w, h, QImage::Format_ARGB32_Premultiplied);
        if (small.isNull()) return {};
        small.fill(Qt::transparent);
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, w, h), crop);
        return small;
    });
}

QImage MarkCanvas::blurImage(const ShotMark& mark) {
    return cachedEffect(mark, [&]() -> QImage {
        QImage crop = effectCrop(mark);
        if (crop.isNull()) return {};
        // Blurred at a quarter of the size and stretched back smoothly: strong enough to make
        // text unreadable, cheap enough for every move of a drag.
        int w = std::max(1, crop.width() / 4), h = std::max(1, crop.height() / 4);
        QImage small = crop.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The second argument follows the image scale, rounded and at least 1, so a denser capture
        // is not blurred less in points.
        return boxBlurred(small, std::max(1, static_cast<int>(std::lround(imageScale_))), 3);
    });
}

std::optional<QUuid> MarkCanvas::markAt(QPointF point, double tolerance) const {
    // Walks from the last mark to the first, so the one drawn on top wins. Text is hit anywhere in
    // its box, not only on its letters.
    for (auto it = marks_.rbegin(); it != marks_.rend(); ++it) {
        bool hit = it->kind == ShotMark::Kind::text ? markBounds(*it).adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point)
                                                    : MarkGeometry::hitShape(*it, tolerance).contains(point);
        if (hit) return it->id;
    }
    return std::nullopt;
}

QRectF MarkCanvas::markBounds(const ShotMark& mark) const {
    return mark.kind == ShotMark::Kind::text ? textBox(mark) : MarkGeometry::bounds(mark);
}

// The pointer goes into `marks_` and is good only until the list is next added to, erased from or
// restored.
ShotMark* MarkCanvas::find(const QUuid& id) {
    for (auto& mark : marks_)
        if (mark.id == id) return &mark;
    return nullptr;
}

// Must run before the change, since it copies the list as it stands. Dropping the redo stack keeps
// a later redo from bringing back a list that lacks the new change.
void MarkCanvas::record() {
    undoStack_.push_back(marks_);
    redoStack_.clear();
}

void MarkCanvas::addMark(ShotMark mark) {
    record();
    marks_.push_back(std::move(mark));
}

bool MarkCanvas::removeMark(const QUuid& id) {
    auto it = std::find_if(marks_.begin(), marks_.end(), [&](const ShotMark& m) { return m.id == id; });
    // An unknown id returns before `record`, so it neither adds an empty undo step nor loses the
    // redo stack.
    if (it == marks_.end()) return false;
    record();
    mosaicCache_.remove(id);
    marks_.erase(it);
    if (selected_ == id) selected_.reset();
    return true;
}

void MarkCanvas::moved(const QUuid& id) {
    mosaicCache_.remove(id);
}

void MarkCanvas::restore(std::vector<ShotMark> marks) {
    marks_ = std::move(marks);
    // A restored mark may sit elsewhere under the same id: its effect is taken anew.
    mosaicCache_.clear();
    // Undoing the addition of a selected mark removes it from the list, so the selection goes too.
    // A mark that is still there stays selected.
    if (selected_ && !find(*selected_)) selected_.reset();
}

bool MarkCanvas::undo() {
    if (undoStack_.empty()) return false;
    // The present list goes to the other stack before `restore` replaces it; `redo` does the same
    // the other way round. Neither calls `record`, which would clear the redo stack.
    redoStack_.push_back(marks_);
    auto previous = std::move(undoStack_.back());
    undoStack_.pop_back();
    restore(std::move(previous));
    return true;
}

bool MarkCanvas::redo() {
    if (redoStack_.empty()) return false;
    undoStack_.push_back(marks_);
    auto next = std::move(redoStack_.back());
    redoStack_.pop_back();
    restore(std::move(next));
    return true;
}

// Changes the current marks and each stored list alike, without recording a step. Undo after a
// flip thus returns an earlier list that already fits the flipped base, and does not undo the
// flip.
void MarkCanvas::mapAll(const std::function<void(ShotMark&)>& change) {
    for (auto& mark : marks_) change(mark);
    for (auto* stack : {&undoStack_, &redoStack_})
        for (auto& marks : *stack)
            for (auto& mark : marks) change(mark);
}

QImage MarkCanvas::renderComposite() {
    QImage out(base_.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // With the image scale as the unit, points turn back into pixels and the base is drawn one to
    // one. Passing false for `live` leaves out the draft, the selection frame and the text band.
    render(painter, imageScale_, false);
    painter.end();
    return out;
}

QImage MarkCanvas::renderImage(bool editingText) {
    // Two flips or four turns bring the state back to its start, and the base is then returned
    // without drawing. `editingText` forces a composite even with no marks.
    if (marks_.empty() && !mirrored_ && rotated_ == 0 && !editingText) return base_;
    return renderComposite();
}

void MarkCanvas::flipHorizontal() {
    QImage flipped = base_.mirrored(true, false);
    // Checked before any member changes, so a failed allocation leaves base, marks and flag in
    // agreement.
    if (flipped.isNull()) return;
    base_ = flipped;
    mirrored_ = !mirrored_;
    double width = imageSize().width();
    mapAll([width](ShotMark& mark) {
        if (mark.kind == ShotMark::Kind::text) return;  // text stays readable and in place
        // In an image 100 points wide, x = 30 becomes 70.
        MarkGeometry::mapPoints(mark, [width](QPointF p) { return QPointF(width - p.x(), p.y()); });
    });
    mosaicCache_.clear();
}

QSizeF MarkCanvas::rotateClockwise() {
    QImage turned = base_.transformed(QTransform().rotate(90));
    if (turned.isNull()) return imageSize();
    // Has to be read before `base_` is replaced, because width and height swap with the turn.
    double oldHeight = imageSize().height();
    base_ = turned;
    rotated_ = (rotated_ + 1) % 4;
    mapAll([oldHeight](ShotMark& mark) {
        // In an image of 100 by 60 points, (10, 20) moves to (40, 10). Unlike in a flip, text
        // marks are mapped as well.
        MarkGeometry::mapPoints(mark, [oldHeight](QPointF p) { return QPointF(oldHeight - p.y(), p.x()); });
    });
    mosaicCache_.clear();
    return imageSize();
}

// Marks and history belong to the old picture and are dropped with it; this cannot be undone. The
// image scale is kept, so the new base is read at the same pixels per point.
void MarkCanvas::setBase(QImage base) {
    base_ = std::move(base);
    marks_.clear();
    mosaicCache_.clear();
    undoStack_.clear();
    redoStack_.clear();
    selected_.reset();
    mirrored_ = false;
    rotated_ = 0;
}

}  // namespace screenshot
