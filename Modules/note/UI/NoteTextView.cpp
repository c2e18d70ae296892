/*
 * Is the text widget under the note editor: it offers keys, clicks and input method events to the
 * editor first or reports them afterwards, and leaves the rest to QTextEdit. Painting has three
 * layers: grounds and images behind the text, the text itself, then checkboxes and bullets on top.
 * The outer layers are driven by format properties in the document, so whatever sets those
 * properties decides what is drawn. Without an editor attached, input is handled as in a plain
 * QTextEdit.
 */
#include "NoteTextView.h"

#include "NoteDecor.h"
#include "NoteEditor.h"
#include "NoteFindBar.h"
#include "NoteStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

namespace note {
namespace {

// In document coordinates: callers shift it by the scroll position before they draw or compare.
QRectF blockRect(QTextDocument* document, const QTextBlock& block) {
    return document->documentLayout()->blockBoundingRect(block);
}

// Goes clockwise from the top left. A side that is not rounded gets radius 0, and its corners come
// out square.
QPainterPath roundedTopBottom(const QRectF& r, double radius, bool top, bool bottom) {
    QPainterPath path;
    double rt = top ? radius : 0, rb = bottom ? radius : 0;
    path.moveTo(r.left() + rt, r.top());
    path.lineTo(r.right() - rt, r.top());
    if (rt > 0) path.quadTo(r.right(), r.top(), r.right(), r.top() + rt);
    path.lineTo(r.right(), r.bottom() - rb);
    if (rb > 0) path.quadTo(r.right(), r.bottom(), r.right() - rb, r.bottom());
    path.lineTo(r.left() + rb, r.bottom());
    if (rb > 0) path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - rb);
    path.lineTo(r.left(), r.top() + rt);
    if (rt > 0) path.quadTo(r.left(), r.top(), r.left() + rt, r.top());
    path.closeSubpath();
    return path;
}

}  // namespace

NoteTextView::NoteTextView(QWidget* parent) : QTextEdit(parent) {}

double NoteTextView::containerLeft() const {
    return 12;
}

// Takes 12 off each side, matching containerLeft(): a text width of 600 leaves 576. The lower
// bound covers a document without a set width, which reports -1.
double NoteTextView::containerWidth() const {
    return std::max(0.0, document()->textWidth() - 24);
}

void NoteTextView::keyPressEvent(QKeyEvent* event) {
    if (!editor_) return QTextEdit::keyPressEvent(event);
    // Undo and redo go to the editor and must not reach QTextEdit, which would run the document's
    // own undo.
    if (event == QKeySequence::Undo) {
        editor_->undo();
        return;
    }
    if (event == QKeySequence::Redo) {
        editor_->redo();
        return;
    }
    if (event == QKeySequence::Paste) {
        // paste() would insert even into a read-only view.
        if (!editor_->handlePaste() && !isReadOnly()) paste();
        return;
    }
    // Enter on the number pad carries the keypad modifier; without it that key counts as a plain
    // Return.
    Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A composition in progress takes its Return itself.
        if (mods != Qt::NoModifier || editor_->hasMarkedText() || isReadOnly()) break;
        // The editor may treat the Return specially; if it declines, a plain line break goes in.
        // Either way QTextEdit does not see the key.
        if (!editor_->handleNewline()) editor_->insertLineBreak();
        return;
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier && editor_->handleTab(false)) return;
        break;
    // Shift+Tab arrives as Backtab with Shift held, so the modifiers are not tested here as they
    // are for Tab.
    case Qt::Key_Backtab:
        if (editor_->handleTab(true)) return;
        break;
    case Qt::Key_Escape:
        // One press does one thing: it closes an open find bar, and only the next one reaches
        // onEscape. The key is consumed even if no handler is set.
        if (editor_->findBar()->isVisible()) {
            editor_->findBar()->dismiss();
            return;
        }
        if (editor_->onEscape) editor_->onEscape();
        return;
    default:
        break;
    }
    QTextEdit::keyPressEvent(event);
}

void NoteTextView::mousePressEvent(QMouseEvent* event) {
    // A click the editor has handled stops here: the cursor does not move and no drag begins.
    if (editor_ && event->button() == Qt::LeftButton && editor_->handleClick(event->position(), event->modifiers())) return;
    if (event->button() == Qt::LeftButton) dragging_ = true;
    QTextEdit::mousePressEvent(event);
}

void NoteTextView::mouseReleaseEvent(QMouseEvent* event) {
    // QTextEdit goes first, so the cursor is final, and the drag flag is cleared before the editor
    // looks for the active block.
    QTextEdit::mouseReleaseEvent(event);
    // A drag selection keeps the old active block until the button goes up.
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    if (editor_) editor_->updateActiveBlock();
}

void NoteTextView::inputMethodEvent(QInputMethodEvent* event) {
    // Has to be read before QTextEdit handles the event, which may end the composition; only the
    // change from composing to not composing counts.
    bool composing = editor_ && editor_->hasMarkedText();
    QTextEdit::inputMethodEvent(event);
    // A committed or cancelled composition lets the waiting restyle run.
    if (composing && editor_ && !editor_->hasMarkedText()) editor_->processPending();
}

bool NoteTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || QTextEdit::canInsertFromMimeData(source);
}

void NoteTextView::insertFromMimeData(const QMimeData* source) {
    // The note only ever takes characters, never another application's styling.
    if (source->hasText()) textCursor().insertText(source->text());
}

void NoteTextView::resizeEvent(QResizeEvent* event) {
    // The base class takes the new size first, so the editor measures the new frame and not the
    // old one.
    QTextEdit::resizeEvent(event);
    if (editor_) editor_->frameChanged();
}

void NoteTextView::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    // Formats hold resolved colours: a new appearance needs a restyle.
    if (event->type() == QEvent::PaletteChange && editor_) editor_->restyleAll();
}

void NoteTextView::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before QTextEdit opens its own on the same viewport; two
        // painters cannot be active on one widget.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        drawDecorations(painter, event->rect());
    }
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    drawMarkers(painter, event->rect());
}

// Goes through the blocks and draws those that carry a decoration and touch the area to repaint.
// Positions are document coordinates less the scroll offset, as the painter works on the viewport.
void NoteTextView::drawDecorations(QPainter& painter, const QRect& area) {
    QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const double left = containerLeft() + offset.x();
    const double cw = containerWidth();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(NoteStyle::noteDecor)) continue;
        QVariant value = format.property(NoteStyle::noteDecor);
        if (!value.canConvert<NoteDecor>()) continue;
        NoteDecor decor = value.value<NoteDecor>();
        // The block's own area plus the spacing around it, as the fragment frame has it.
        QRectF r = blockRect(document(), block).translated(offset);
        double top = r.top() - format.topMargin();
        double h = r.height() + format.topMargin() + format.bottomMargin();
        // An image reaches far below its block's text line: what counts is what gets drawn.
        double bottom = decor.kind == NoteDecor::Kind::image ? std::max(top + h, top + 5 + decor.size.height()) : top + h + 1;
        // The spare unit above and below covers code grounds, which reach one past their block.
        if (top - 1 > area.bottom() || bottom < area.top()) continue;
        painter.save();
        switch (decor.kind) {
        case NoteDecor::Kind::quote: {
            QPainterPath bars;
            // One bar per level, 14 apart: depth 3 puts them at 4, 18 and 32 from the container's
            // left. A depth of 0 still gets one.
            for (int i = 0; i < std::max(decor.depth, 1); ++i)
                bars.addRoundedRect(QRectF(left + 4 + 14 * i, top + 1, 3, std::max(h - 2, 2.0)), 1.5, 1.5);
            painter.fillPath(bars, NoteStyle::accent().current());
            break;
        }
        case NoteDecor::Kind::code: {
            // Every line of a code block is a block of its own, and pieces stretch by one towards
            // their neighbours so that no gap shows. With h = 20, the first is 21 high, a middle
            // one starts at top - 1 and is 22 high, and a sole line stays at 20. Only the outer
            // ends are rounded.
            double y = decor.first ? top : top - 1;
            double height = h + (decor.first ? 0 : 1) + (decor.last ? 0 : 1);
            painter.fillPath(roundedTopBottom(QRectF(left + 4, y, cw - 8, height), 7, decor.first, decor.last),
                             NoteStyle::codeBG().current());
            break;
        }
        case NoteDecor::Kind::image: {
            QRectF rect(left + 6, top + 5, decor.size.width(), decor.size.height());
            QPainterPath clip;
            clip.addRoundedRect(rect, 9, 9);
            painter.setClipPath(clip);
            // Without a picture the frame below is still drawn, at the size the decoration gives.
            if (decor.image) painter.drawImage(rect, *decor.image);
            painter.setClipping(false);
            QPen pen(NoteStyle::codeBorder().current(), 0.5);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Half the pen's width inwards, so the 0.5 line lies wholly inside the picture's edge.
            painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), 9, 9);
            break;
        }
        case NoteDecor::Kind::hr:
            // The floor keeps the offset whole: a height of 21 puts the rule at 10, not 10.5.
            painter.fillRect(QRectF(left + 6, top + std::floor(h * 0.5), cw - 12, 1), NoteStyle::separator().current());
            break;
        case NoteDecor::Kind::none:
            break;
        }
        painter.restore();
    }
}

// Gives the place for a marker in viewport coordinates, or nothing if the position has no laid-out
// line. The height is always 12, centred on half the body font's capital height: with the baseline
// at 100 and capitals of 9 it spans 89.5 to 101.5. Using the body font keeps markers level with
// the text whatever font the marked characters have.
std::optional<QRectF> NoteTextView::charBox(int position, int length) const {
    QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !block.layout()) return std::nullopt;
    QTextLayout* layout = block.layout();
    int local = position - block.position();
    QTextLine line = layout->lineForTextPosition(local);
    if (!line.isValid()) return std::nullopt;
    // Text that wraps is cut at the end of its first line, since an x position only has meaning
    // within one line.
    int endLocal = std::min(local + length, line.textStart() + line.textLength());
    double x1 = line.cursorToX(local);
    double x2 = line.cursorToX(endLocal);
    QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
    double baseline = origin.y() + line.y() + line.ascent();
    double cap = QFontMetricsF(NoteStyle::body()).capHeight();
    QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // At least 8 wide, so that characters squeezed to almost nothing still give a usable box.
    return QRectF(origin.x() + x1, baseline - cap / 2 - 6, std::max(x2 - x1, 8.0), 12).translated(offset);
}

// Draws over the finished text, one mark for each fragment with a marker property. A fragment is a
// run of characters sharing one format, so a marker of several characters gets a single mark in
// its middle.
void NoteTextView::drawMarkers(QPainter& painter, const QRect& area) {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QRectF r = blockRect(document(), block).translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        if (r.top() > area.bottom() || r.bottom() < area.top()) continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            bool box = format.hasProperty(NoteStyle::noteCheckbox);
            bool bullet = format.hasProperty(NoteStyle::noteBullet);
            if (!box && !bullet) continue;
            auto where = charBox(fragment.position(), fragment.length());
            if (!where) continue;
            painter.save();
            QPointF c = where->center();
            // If a fragment has both properties, the checkbox wins.
            if (box) {
                QRectF square(c.x() - 6.5, c.y() - 6.5, 13, 13);
                // The property's presence makes it a checkbox; its value only says whether it is
                // ticked.
                if (format.property(NoteStyle::noteCheckbox).toBool()) {
                    QPainterPath fill;
                    fill.addRoundedRect(square, 3.5, 3.5);
                    painter.fillPath(fill, NoteStyle::accent().current());
                    QPen pen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                    painter.setPen(pen);
                    QPainterPath check;
                    check.moveTo(square.left() + 3.2, square.center().y() + 0.2);
                    check.lineTo(square.left() + 5.6, square.bottom() - 3.4);
                    check.lineTo(square.right() - 3, square.top() + 3.6);
                    painter.drawPath(check);
                } else {
                    painter.setPen(QPen(NoteStyle::text2().current(), 1.2));
                    painter.setBrush(Qt::NoBrush);
                    // Inset by half of the 1.2 pen, so the empty box has the same outer size as
                    // the filled one.
                    painter.drawRoundedRect(square.adjusted(0.6, 0.6, -0.6, -0.6), 3.2, 3.2);
                }
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(NoteStyle::text2().current());
                painter.drawEllipse(c, 2.5, 2.5);
            }
            painter.restore();
        }
    }
}

}  // namespace note
