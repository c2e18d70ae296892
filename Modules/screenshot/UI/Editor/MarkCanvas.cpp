#include "Editor/MarkCanvas.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace screenshot {

MarkCanvas::MarkCanvas(QImage base, double imageScale) : base_(std::move(base)), imageScale_(imageScale > 0 ? imageScale : 1) {}

QSizeF MarkCanvas::imageSize() const {
    return QSizeF(base_.width() / imageScale_, base_.height() / imageScale_);
}

void MarkCanvas::render(QPainter& painter, double unit, bool live) {
    QSizeF size = imageSize() * unit;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), base_);
    painter.restore();
    for (const auto& mark : marks_) drawMark(painter, mark, unit);
    if (live && draft_) drawMark(painter, *draft_, unit);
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

void MarkCanvas::drawMark(QPainter& painter, const ShotMark& mark, double unit) {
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
        if (length <= 1) break;
        double a = std::atan2(e.y() - s.y(), e.x() - s.x());
        double head = std::max(11.0 / 3.0 * mark.lineWidth * unit, 0.22 * length);
        QPen pen(mark.color, unit * mark.lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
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
        if (r.width() < 1 || r.height() < 1) break;
        QImage small = mosaicImage(mark);
        if (small.isNull()) break;
        // No smoothing: every small pixel becomes a visible block.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(r, small);
        break;
    }
    case ShotMark::Kind::text: {
        auto doc = textDocument(mark, unit);
        double shadowAlpha = mark.color.rgb() == QColor(Qt::white).rgb() ? 0.32 : 0.24;
        // The platform's blurred shadow is stood in for by one unblurred copy half a unit down.
        QAbstractTextDocumentLayout::PaintContext shadow;
        shadow.palette.setColor(QPalette::Text, QColor(0, 0, 0, static_cast<int>(shadowAlpha * 255 + 0.5)));
        painter.translate(mark.p0 * unit + QPointF(0, 0.5 * unit));
        doc->documentLayout()->draw(&painter, shadow);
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
    QTextCursor cursor(doc.get());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(block);
    if (mark.wrapWidth) doc->setTextWidth(*mark.wrapWidth * unit);
    return doc;
}

QRectF MarkCanvas::textBox(const ShotMark& mark) const {
    auto doc = textDocument(mark, 1);
    QSizeF measured = doc->size();
    double width = mark.wrapWidth ? *mark.wrapWidth : doc->idealWidth();
    return QRectF(mark.p0, QSizeF(width, measured.height()));
}

QImage MarkCanvas::mosaicImage(const ShotMark& mark) {
    if (auto it = mosaicCache_.constFind(mark.id); it != mosaicCache_.constEnd()) return *it;
    QRectF r = mark.rect();
    QRectF scaled(r.topLeft() * imageScale_, r.size() * imageScale_);
    // The integral rectangle: outward to whole pixels.
    QRect pixels(QPoint(static_cast<int>(std::floor(scaled.left())), static_cast<int>(std::floor(scaled.top()))),
                 QPoint(static_cast<int>(std::ceil(scaled.right())) - 1, static_cast<int>(std::ceil(scaled.bottom())) - 1));
    pixels = pixels.intersected(base_.rect());
    if (pixels.width() < 1 || pixels.height() < 1) return {};
    QImage crop = base_.copy(pixels);
    if (crop.isNull()) return {};
    double block = imageScale_ * std::max(7.0, 0.125 * std::min(r.width(), r.height()));
    int w = std::max(1, static_cast<int>(pixels.width() / block));
    int h = std::max(1, static_cast<int>(pixels.height() / block));
    QImage small(w, h, QImage::Format_ARGB32_Premultiplied);
    if (small.isNull()) return {};
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, w, h), crop);
    }
    // A mark being dragged changes on every move: it is not cached.
    if (!(draft_ && draft_->id == mark.id)) mosaicCache_.insert(mark.id, small);
    return small;
}

QImage MarkCanvas::renderComposite() {
    QImage out(base_.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    out.fill(Qt::transparent);
    QPainter painter(&out);
    render(painter, imageScale_, false);
    painter.end();
    return out;
}

QImage MarkCanvas::renderImage(bool editingText) {
    if (marks_.empty() && !mirrored_ && rotated_ == 0 && !editingText) return base_;
    return renderComposite();
}

void MarkCanvas::flipHorizontal() {
    QImage flipped = base_.mirrored(true, false);
    if (flipped.isNull()) return;
    base_ = flipped;
    mirrored_ = !mirrored_;
    double width = imageSize().width();
    for (auto& mark : marks_) {
        if (mark.kind == ShotMark::Kind::text) continue;  // text stays readable and in place
        mark.p0.setX(width - mark.p0.x());
        mark.p1.setX(width - mark.p1.x());
    }
    mosaicCache_.clear();
}

QSizeF MarkCanvas::rotateClockwise() {
    QImage turned = base_.transformed(QTransform().rotate(90));
    if (turned.isNull()) return imageSize();
    double oldHeight = imageSize().height();
    base_ = turned;
    rotated_ = (rotated_ + 1) % 4;
    for (auto& mark : marks_) {
        mark.p0 = QPointF(oldHeight - mark.p0.y(), mark.p0.x());
        mark.p1 = QPointF(oldHeight - mark.p1.y(), mark.p1.x());
    }
    mosaicCache_.clear();
    return imageSize();
}

bool MarkCanvas::popLast() {
    if (marks_.empty()) return false;
    mosaicCache_.remove(marks_.back().id);
    marks_.pop_back();
    return true;
}

void MarkCanvas::setBase(QImage base) {
    base_ = std::move(base);
    marks_.clear();
    mosaicCache_.clear();
    mirrored_ = false;
    rotated_ = 0;
}

}  // namespace screenshot
