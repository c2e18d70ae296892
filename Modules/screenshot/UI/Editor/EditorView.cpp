/*
 * Lets the user draw, move and type marks over a picture. A press starts a draft, a move or a
 * text, mouse moves update it, and the release commits it to canvas_, which holds the marks and
 * the undo steps. Marks are stored in image units, while stroke width, font size and mouse
 * tolerances are in view points, so unit() converts between them. Text is typed in a child
 * MarkTextView tracked by editing_, and most operations commit it before they change anything
 * else. changed() tells the owner through onChange.
 */
#include "Editor/EditorView.h"

#include "Editor/MarkGeometry.h"
#include "Editor/MarkTextView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace screenshot {

EditorView::EditorView(QImage base, double imageScale, QWidget* parent)
    : QWidget(parent), canvas_(std::move(base), imageScale), color_(shotPalette().front().color) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    updateInput();
}

EditorView::~EditorView() = default;

// View points per image unit: an image 800 wide in a view 400 wide gives 0.5. Multiply to go to
// the view, divide to go to the image. The lower limit of 1 avoids dividing by zero for an empty
// image.
double EditorView::unit() const {
    return width() / std::max(1.0, canvas_.imageSize().width());
}

MarkTextView* EditorView::textView() const {
    return editing_ ? editing_->view.data() : nullptr;
}

void EditorView::changed() {
    if (onChange) onChange();
}

void EditorView::updateInput() {
    // With no tool and no text open, clicks pass through to whatever lies below. While text is
    // open the view keeps taking them, so that a click beside it can end the typing.
    setAttribute(Qt::WA_TransparentForMouseEvents, tool_ == ShotTool::none && !editing_);
    if (tool_ == ShotTool::none)
        unsetCursor();
    else
        setCursor(tool_ == ShotTool::text ? Qt::IBeamCursor : tool_ == ShotTool::select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void EditorView::setTool(ShotTool tool) {
    // Choosing the current tool again leaves open text alone; a real change commits it before the
    // tool switches.
    if (tool != tool_) commitText();
    tool_ = tool;
    if (tool_ != ShotTool::select && canvas_.selected()) {
        canvas_.selected().reset();
        update();
    }
    updateInput();
    changed();
}

void EditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    canvas_.render(painter, unit(), true);
}

void EditorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    QPointF p = toImage(event->position());
    if (editing_) {
        commitText();
        if (tool_ == ShotTool::text) return;  // the click only ends the typing
    }
    dragStart_ = p;
    switch (tool_) {
    case ShotTool::none: break;
    case ShotTool::dropper: pick(p, event->position()); break;
    case ShotTool::text: {
        auto& marks = canvas_.marks();
        // Searched from the end, so that of overlapping texts the last one in the list is taken
        // up.
        for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
            if (it->kind != ShotMark::Kind::text) continue;
            // The clickable margin grows with the font: 7 at size 20 (0.26 * 20 is only 5.2), 10.4
            // at size 40.
            double grow = std::max(7.0, 0.26 * it->fontSize);
            if (!canvas_.textBox(*it).adjusted(-grow, -grow, grow, grow).contains(p)) continue;
            // Copied because the erase below destroys the element.
            ShotMark mark = *it;
            // Recorded before the mark is removed, so one undo brings the old text back. The
            // `true` passed to beginText() makes commitText() add the edited mark without going
            // through addMark().
            canvas_.record();
            // base() of a reverse iterator points one element further on, so it is taken from the
            // next one to erase this very mark.
            marks.erase(std::next(it).base());
            // beginText() overwrites the mark's colour and size with the current ones, so these
            // have to be set from the mark first.
            color_ = mark.color;
            fontSize_ = std::round(mark.fontSize * unit());
            beginText(mark, true);
            update();
            // Without a drag start, the release that follows only clears up and does not open a
            // second text.
            dragStart_.reset();
            changed();
            return;
        }
        break;
    }
    case ShotTool::select:
        // The tolerance is 4 view points at whatever size the image is shown.
        canvas_.selected() = canvas_.markAt(p, 4 / unit());
        if (canvas_.selected()) moveFrom_ = p;
        moveRecorded_ = false;
        update();
        break;
    default: beginDraft(p); break;
    }
}

void EditorView::beginDraft(QPointF p) {
    ShotMark draft;
    switch (tool_) {
    case ShotTool::arrow: draft.kind = ShotMark::Kind::arrow; break;
    case ShotTool::mosaic: draft.kind = ShotMark::Kind::mosaic; break;
    case ShotTool::blur: draft.kind = ShotMark::Kind::blur; break;
    case ShotTool::pen: draft.kind = ShotMark::Kind::pen; break;
    case ShotTool::line: draft.kind = ShotMark::Kind::line; break;
    case ShotTool::ellipse: draft.kind = ShotMark::Kind::ellipse; break;
    case ShotTool::highlighter: draft.kind = ShotMark::Kind::highlighter; break;
    case ShotTool::step: draft.kind = ShotMark::Kind::step; break;
    default: draft.kind = ShotMark::Kind::rect; break;
    }
    draft.p0 = draft.p1 = p;
    draft.color = color_;
    // A stroke of 3 view points at a unit of 0.5 is stored as 6 image units, so it looks the same
    // as chosen.
    draft.lineWidth = strokeWidth_ / unit();
    bool brushed = (draft.kind == ShotMark::Kind::mosaic || draft.kind == ShotMark::Kind::blur) && effectBrush_;
    if (brushed || draft.kind == ShotMark::Kind::highlighter) draft.lineWidth *= brushFactor;
    // A filled points list marks a freehand draft: mouseMoveEvent() adds to it and commitDraft()
    // measures it. Other drafts leave it empty and use p0 and p1.
    if (brushed || draft.kind == ShotMark::Kind::pen || draft.kind == ShotMark::Kind::highlighter) draft.points = {p};
    canvas_.draft() = draft;
}

// A draft that is too short is left in place here; mouseReleaseEvent() clears it right afterwards.
void EditorView::commitDraft() {
    auto& draft = canvas_.draft();
    if (!draft) return;
    QRectF span = draft->points.empty() ? QRectF(draft->p0, draft->p1).normalized()
                                        : MarkGeometry::polyline(draft->points).boundingRect();
    // A step is a click; every other mark needs a drag of more than 4 view points.
    if (draft->kind != ShotMark::Kind::step && std::max(span.width(), span.height()) <= 4 / unit()) return;
    ShotMark mark = *draft;
    // The dragged effect was never cached; the kept one starts its own cache entry.
    if (mark.kind == ShotMark::Kind::mosaic || mark.kind == ShotMark::Kind::blur) mark.id = QUuid::createUuid();
    canvas_.addMark(mark);
    canvas_.draft().reset();
    changed();
}

void EditorView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragStart_) return;
    QSizeF size = canvas_.imageSize();
    QPointF raw = toImage(event->position());
    // A drag that leaves the image goes on along its edge.
    QPointF p(std::clamp(raw.x(), 0.0, size.width()), std::clamp(raw.y(), 0.0, size.height()));
    switch (tool_) {
    case ShotTool::none: break;
    case ShotTool::text:
        canvas_.textDrag() = QRectF(*dragStart_, p).normalized();
        update();
        break;
    case ShotTool::dropper: pick(p, event->position()); break;
    case ShotTool::select: {
        ShotMark* mark = moveFrom_ && canvas_.selected() ? canvas_.find(*canvas_.selected()) : nullptr;
        if (!mark || p == *moveFrom_) break;
        if (!moveRecorded_) {
            // Recorded once per drag, before the first step, so that one undo puts it back.
            canvas_.record();
            moveRecorded_ = true;
            // Looked up again, so that no pointer from before record() is used.
            mark = canvas_.find(*canvas_.selected());
        }
        // Moves by the distance since the last event, which is why moveFrom_ advances each time;
        // otherwise the offsets would pile up.
        MarkGeometry::translate(*mark, p - *moveFrom_);
        canvas_.moved(mark->id);
        moveFrom_ = p;
        update();
        break;
    }
    default:
        if (auto& draft = canvas_.draft()) {
            // The step follows the pointer and stays where the button is let go.
            if (draft->kind == ShotMark::Kind::step) draft->p0 = p;
            // Points closer than half a view point add nothing to the path.
            if (!draft->points.empty()) {
                QPointF d = p - draft->points.back();
                if (std::hypot(d.x(), d.y()) >= 0.5 / unit()) draft->points.push_back(p);
            }
            draft->p1 = p;
        }
        update();
        break;
    }
}

void EditorView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // No drag is open, for instance after a press that ended the typing or took up a text, so
    // leftovers are cleared and nothing is added.
    if (!dragStart_) {
        canvas_.draft().reset();
        canvas_.textDrag().reset();
        update();
        return;
    }
    QPointF s = *dragStart_;
    switch (tool_) {
    case ShotTool::none:
    case ShotTool::dropper: break;
    case ShotTool::select:
        // A click that only selects a mark has moved nothing and is not reported as a change.
        if (moveRecorded_) changed();
        moveFrom_.reset();
        moveRecorded_ = false;
        break;
    case ShotTool::text: {
        double fs = fontSize_ / unit();
        ShotMark mark;
        mark.kind = ShotMark::Kind::text;
        mark.p0 = mark.p1 = s;
        mark.color = color_;
        mark.fontSize = fs;
        QSizeF size = canvas_.imageSize();
        // In an image of 1000 by 500 the drag has to be over 35 wide and 6 high to count as a text
        // box; anything smaller is a click, and the text starts at the press point.
        if (auto r = canvas_.textDrag(); r && r->width() > 0.035 * size.width() && r->height() > 0.012 * size.height()) {
            mark.p0 = mark.p1 = r->topLeft();
            // A box must be wider than 2.2 font sizes to set a wrap width: at size 20 that is over
            // 44.
            if (r->width() > 2.2 * fs) mark.wrapWidth = r->width();
        }
        beginText(mark);
        break;
    }
    default: commitDraft(); break;
    }
    dragStart_.reset();
    canvas_.draft().reset();
    canvas_.textDrag().reset();
    update();
}

void EditorView::setStrokeWidth(double width) {
    strokeWidth_ = std::clamp(width, minStroke, maxStroke);
}

void EditorView::wheelEvent(QWheelEvent* event) {
    int delta = event->angleDelta().y();
    // An ignored wheel event goes on to the parent widget.
    if (!ShotTools::usesStrokeWidth(tool_) || delta == 0) return event->ignore();
    // One step per event, whatever the size of its delta.
    setStrokeWidth(strokeWidth_ + (delta > 0 ? 1 : -1));
    event->accept();
    changed();
}

// Returns whether the key was used. Of the Ctrl keys only redo (Ctrl+Shift+Z and Ctrl+Y) is
// handled; the rest, plain Ctrl+Z included, is left to the caller.
bool EditorView::key(QKeyEvent* event) {
    const auto mods = event->modifiers();
    const int k = event->key();
    if (mods & Qt::ControlModifier) {
        if ((k == Qt::Key_Z && (mods & Qt::ShiftModifier)) || k == Qt::Key_Y) {
            redo();
            return true;
        }
        return false;
    }
    // While text is being typed, letters and Delete belong to it and must not switch tools or
    // remove marks.
    if (mods & (Qt::AltModifier | Qt::MetaModifier) || isEditingText()) return false;
    if ((k == Qt::Key_Delete || k == Qt::Key_Backspace) && canvas_.selected()) {
        deleteSelected();
        return true;
    }
    if (k < Qt::Key_A || k > Qt::Key_Z) return false;
    auto tool = ShotTools::forLetter(static_cast<char>('A' + (k - Qt::Key_A)));
    if (!tool) return false;
    // The letter of the active tool turns that tool off.
    setTool(tool_ == *tool ? ShotTool::none : *tool);
    return true;
}

void EditorView::deleteSelected() {
    if (!canvas_.selected()) return;
    canvas_.removeMark(*canvas_.selected());
    update();
    changed();
}

// Turns the image point into a pixel of the base image: x 10.7 at scale 2 is pixel 21. Marks drawn
// on top do not affect the colour, and a point outside reports nothing.
void EditorView::pick(QPointF imagePoint, QPointF viewPoint) {
    double scale = canvas_.imageScale();
    int x = static_cast<int>(std::trunc(imagePoint.x() * scale));
    int y = static_cast<int>(std::trunc(imagePoint.y() * scale));
    // trunc of -0.5 is 0: a point left of the image must still miss.
    if (imagePoint.x() < 0 || imagePoint.y() < 0 || x < 0 || y < 0 || x >= canvas_.base().width() ||
        y >= canvas_.base().height())
        return;
    QColor pixel = canvas_.base().pixelColor(x, y);
    if (onSample) onSample(PickedColor{pixel.red(), pixel.green(), pixel.blue()}, viewPoint);
}

void EditorView::beginText(ShotMark mark, bool recorded) {
    mark.color = color_;
    mark.fontSize = fontSize_ / unit();
    auto* view = new MarkTextView(mark.text, this);
    // The callbacks belong to the text view and check this pointer, so a call that comes after the
    // editor is gone does nothing.
    QPointer<EditorView> self(this);
    view->onCommit = [self] {
        if (self) self->commitText();
    };
    view->onCancel = [self] {
        // While editing_ is set, undo() drops the open text instead of stepping the canvas back.
        if (self) self->undo();
    };
    view->onResize = [self] {
        if (self) self->layoutEditing();
    };
    // Set before the calls below, since applyEditingStyle() and layoutEditing() return early and
    // updateInput() decides differently without it.
    editing_ = Editing{view, mark, recorded};
    applyEditingStyle();
    view->show();
    layoutEditing();
    view->setFocus();
    updateInput();
    changed();
}

// Applies the current colour and size to the open text and to its mark, so that the committed mark
// matches what was on screen. The font gets whole pixels, at least 1, while the mark keeps the
// exact size.
void EditorView::applyEditingStyle() {
    if (!editing_ || !editing_->view) return;
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize_))));
    font.setWeight(QFont::Bold);
    editing_->view->applyStyle(font, 1.28 * fontSize_, color_);
    editing_->mark.color = color_;
    editing_->mark.fontSize = fontSize_ / unit();
    layoutEditing();
}

void EditorView::layoutEditing() {
    if (!editing_ || !editing_->view) return;
    // The mark's position and wrap width are in image units and are scaled here; the last argument
    // to fitTo() is the room left up to the right edge.
    QPointF origin = editing_->mark.p0 * unit();
    std::optional<double> wrap;
    if (editing_->mark.wrapWidth) wrap = *editing_->mark.wrapWidth * unit();
    editing_->view->fitTo(origin, wrap, width() - origin.x());
}

void EditorView::commitText() {
    if (!editing_) return;
    // Emptied before anything else happens, so a nested call while the view is hidden or the focus
    // moves finds nothing and returns.
    Editing done = std::move(*editing_);
    editing_.reset();
    QString text = done.view ? done.view->toPlainText() : done.mark.text;
    if (done.view) {
        done.view->hide();
        // The commit may come from the view's own callback, so the view must not be deleted on the
        // spot.
        done.view->deleteLater();
    }
    static const QRegularExpression trailing("\\s+$");
    done.mark.text = text.remove(trailing);
    // Blank text adds no mark. For a text that was taken up again this means it is removed, and
    // undo can bring it back from the recorded state.
    if (!done.mark.text.trimmed().isEmpty()) {
        if (done.recorded)
            canvas_.marks().push_back(done.mark);
        else
            canvas_.addMark(done.mark);
    }
    if (parentWidget()) parentWidget()->setFocus();
    updateInput();
    update();
    changed();
}

void EditorView::undo() {
    if (editing_) {
        // The text being typed is abandoned; a mark taken up again is thereby gone.
        if (editing_->view) {
            editing_->view->hide();
            editing_->view->deleteLater();
        }
        editing_.reset();
        if (parentWidget()) parentWidget()->setFocus();
    } else {
        canvas_.undo();
    }
    updateInput();
    update();
    changed();
}

void EditorView::redo() {
    // The canvas must not change beneath a text that is still open.
    if (isEditingText()) return;
    canvas_.redo();
    update();
    changed();
}

void EditorView::flipHorizontal() {
    // Committed first, so that the open text is flipped along with the other marks.
    commitText();
    canvas_.flipHorizontal();
    update();
    changed();
}

// Commits open text so that it turns with the picture, and returns the size reported by the canvas
// for the caller to use.
QSizeF EditorView::rotateClockwise() {
    commitText();
    QSizeF after = canvas_.rotateClockwise();
    update();
    changed();
    return after;
}

QImage EditorView::renderImage() {
    // Text still being typed would otherwise be absent from the image; this also means that
    // rendering can end the typing and run onChange.
    commitText();
    return canvas_.renderImage(false);
}

// Replaces the picture and repaints, but does not run onChange.
void EditorView::setBase(QImage base) {
    canvas_.setBase(std::move(base));
    update();
}

}  // namespace screenshot
