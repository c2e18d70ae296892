/*
 * Edits plain text in a frameless box that sits directly over the picture and reports to its owner
 * through three optional callbacks. Each text change calls onResize, from which the owner can call
 * fitTo() to measure the document again and move the box. fitTo() takes its font size from the
 * widget, so applyStyle() has to come first for the measurements to match the style.
 */
#include "Editor/MarkTextView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <limits>

namespace screenshot {

MarkTextView::MarkTextView(const QString& text, QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(2);
    viewport()->setAutoFillBackground(false);
    setStyleSheet("QTextEdit { background: rgba(0,0,0,16%); border: none; }");
    setPlainText(text);
    moveCursor(QTextCursor::End);
    // Connected after the initial text is in place, so filling the field does not report a resize.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (onResize) onResize();
    });
}

void MarkTextView::applyStyle(const QFont& font, double lineHeight, const QColor& color) {
    setFont(font);
    document()->setDefaultFont(font);
    QTextCharFormat chars;
    chars.setFont(font);
    chars.setForeground(color);
    QTextBlockFormat block;
    block.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(chars);
    all.mergeBlockFormat(block);
    // The merge above reaches text that already exists; this sets the format for what is typed
    // next, which matters most when the field is empty.
    setCurrentCharFormat(chars);
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void MarkTextView::fitTo(QPointF origin, std::optional<double> wrapWidth, double maxWidth) {
    // pixelSize() is -1 for a font sized in points, and 24 then stands in.
    double f = font().pixelSize() > 0 ? font().pixelSize() : 24;
    QTextDocument* doc = document();
    if (wrapWidth) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(static_cast<int>(std::lround(*wrapWidth)));
        // The document's width includes its margin of 2 on both sides, hence the extra 4.
        doc->setTextWidth(*wrapWidth + 4);
    } else {
        setLineWrapMode(QTextEdit::NoWrap);
        doc->setTextWidth(-1);
        (void)maxWidth;  // without wrapping the text is never broken, so only the box is bounded
    }
    double usedWidth = doc->idealWidth() - 4;  // the document margins are not text
    double usedHeight = doc->size().height() - 4;
    double content = wrapWidth ? *wrapWidth : usedWidth + f;
    // The tallest of three minimums wins: at font size 20 an empty line needs 29.6, so 34 holds;
    // at 24 it needs 34.72.
    double height = std::max({34.0, 1.28 * f + 4, usedHeight + 4});
    // Shifting by 2 cancels the document margin, so the text rather than the box starts at the
    // origin.
    setGeometry(QRectF(origin.x() - 2, origin.y() - 2, std::max(96.0, content + 4), height).toRect());
}

void MarkTextView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (onCancel) onCancel();
        return;
    }
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        if (onCommit) onCommit();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void MarkTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(10, 132, 255, static_cast<int>(0.86 * 255 + 0.5)), 1));
    painter.setBrush(Qt::NoBrush);
    // The inset of half a pixel keeps the 1-wide pen inside the viewport instead of clipping its
    // outer half.
    painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

}  // namespace screenshot
