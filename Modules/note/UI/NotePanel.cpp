/*
 * Feeds the input of a frameless note window through one application-wide event filter, which sees
 * keys and mouse events before the widgets do and lets whatever it declines travel on. Commands go
 * to the controller, which is held weakly and locked at each use, so a shortcut does nothing once
 * the controller is gone. A left press in the title strip only records a starting point; moves
 * beyond a threshold turn it into a drag, and the release clears that state.
 */
#include "NotePanel.h"

#include "NoteEditor.h"
#include "NoteTextView.h"
#include "NoteWinState.h"
#include "NoteWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace note {
namespace {

constexpr int resizeEdge = 5;

}  // namespace

// The filter sits on the application because child widgets receive their events directly; a filter
// on the panel alone would miss a press on a title button or a key typed in the editor. Closing
// does not delete the panel, so its owner must.
NotePanel::NotePanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("悬浮笔记"));
    setMinimumSize(320, 220);
    resize(560, 420);
    qApp->installEventFilter(this);
}

NotePanel::~NotePanel() {
    qApp->removeEventFilter(this);
}

void NotePanel::setFrame(const QRectF& frame) {
    setGeometry(frame.toRect());
}

bool NotePanel::isFloating() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Qt hides a window when its flags change and may recreate it, so visibility and geometry are read
// before the change and put back after it. The early return spares an unchanged window that round
// trip.
void NotePanel::setLevel(bool floating) {
    if (isFloating() == floating) return;
    bool shown = isVisible();
    QRect keep = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    setGeometry(keep);
    if (shown) show();
}

void NotePanel::closeEvent(QCloseEvent* event) {
    // A quitting application closes every window and gives up when one refuses; the text is
    // written when it ends (flushSync), so the quit goes on in one step.
    if (appQuitting_) return event->accept();
    // Otherwise the platform never closes a note window by itself: the controller decides.
    event->ignore();
    if (auto c = controller()) c->close();
}

void NotePanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (auto c = controller()) c->scheduleFrameReport();
}

void NotePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (auto c = controller()) c->frameMovedOrResized();
}

// Other note windows and dialogs pass through the same filter and are told apart by their
// top-level widget. The platform window object is no QWidget, so the cast fails and the event is
// handled later, at the widget it is delivered to.
bool NotePanel::ownsEvent(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == this;
}

bool NotePanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Quit:
        if (watched == qApp) {
            // Set before the application handles the event, hence before the first closeEvent()
            // the quit causes.
            appQuitting_ = true;
            // Still running on the next turn of the loop: another window refused the quit.
            QTimer::singleShot(0, this, [this] { appQuitting_ = false; });
        }
        return false;
    case QEvent::KeyPress:
        if (!ownsEvent(watched)) return false;
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (!ownsEvent(watched)) return false;
        return handleMouse(watched, event);
    default:
        return false;
    }
}

// Order matters: the open search overlay is asked first, then Ctrl combinations, then plain
// Escape. True swallows the key; false lets the focused widget have it.
bool NotePanel::handleKey(QKeyEvent* event) {
    auto c = controller();
    // The search overlay's keys come first while it is open.
    if (c && c->keyMonitorInstalled() && c->state().searchOpen()) {
        // While the text view holds marked text, keys skip the overlay, so that an Escape or
        // Return meant for the composition does not act on the search.
        auto* view = dynamic_cast<NoteTextView*>(QApplication::focusWidget());
        bool composing = view && view->editor() && view->editor()->hasMarkedText();
        if (!composing && c->searchKey(event->key())) return true;
    }
    // Drops flags such as the keypad one, which would otherwise make the comparison with
    // NoModifier fail for a plain Escape.
    Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
    if (mods & Qt::ControlModifier) return keyEquivalent(event->key(), mods);
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // Fields and the text view end their own editing; anywhere else Escape goes to the window.
        QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<QLineEdit*>(focus) || dynamic_cast<NoteTextView*>(focus)) return false;
        if (c) c->escape();
        return true;
    }
    return false;
}

// Ctrl together with Alt or Meta is left to the focused widget. Most shortcuts here return true
// even when they have nothing to act on, so the key does not fall through to a widget with another
// meaning for it.
bool NotePanel::keyEquivalent(int key, Qt::KeyboardModifiers mods) {
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier))) return false;
    bool shift = mods & Qt::ShiftModifier;
    auto c = controller();
    auto* view = c ? c->editor().textView() : nullptr;
    bool editorFocused = view && QApplication::focusWidget() == view;
    if (shift) {
        switch (key) {
        case Qt::Key_V:
            if (!editorFocused) return false;
            if (!view->isReadOnly()) view->insertPlainText(QApplication::clipboard()->text());
            return true;
        case Qt::Key_F:
            if (c) c->openSearch();
            return true;
        case Qt::Key_G:
            if (c) c->editor().findNext(true);
            return true;
        default:
            return false;
        }
    }
    switch (key) {
    case Qt::Key_F:
        // A collapsed window takes the key but shows nothing, as its editor is hidden. The overlay
        // is closed before the find bar opens, since it would cover it.
        if (c && !c->state().collapsed()) {
            c->closeSearch();
            c->editor().showFindBar();
        }
        return true;
    case Qt::Key_G:
        if (c) c->editor().findNext(false);
        return true;
    case Qt::Key_N:
        if (c) c->newNote();
        return true;
    case Qt::Key_S:
        if (c) c->saveNow();
        return true;
    case Qt::Key_W:
        if (c) c->close();
        return true;
    case Qt::Key_B:
        if (editorFocused) c->editor().wrapSelection(QStringLiteral("**"));
        return true;
    case Qt::Key_I:
        if (editorFocused) c->editor().wrapSelection(QStringLiteral("*"));
        return true;
    default:
        // Copy, cut, paste, select all, undo and redo reach the focused field as usual.
        return false;
    }
}

// Works in global coordinates, because the event's own position is relative to whichever child was
// hit, and because a local position would shift as the window moves under the pointer.
bool NotePanel::handleMouse(QObject* watched, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    QPointF global = mouse->globalPosition();
    QPointF local = mapFromGlobal(global);
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton) return false;
        // The edges resize; the desktop does the tracking.
        Qt::Edges edges;
        // Two edges can combine into a corner: in a 560 by 420 window, x 3 and y 418 give left and
        // bottom. The top band is only 2 high, which leaves the rest of the strip for dragging.
        if (local.x() < resizeEdge) edges |= Qt::LeftEdge;
        if (local.x() > width() - resizeEdge) edges |= Qt::RightEdge;
        if (local.y() > height() - resizeEdge) edges |= Qt::BottomEdge;
        if (local.y() < 2) edges |= Qt::TopEdge;
        auto c = controller();
        bool collapsed = c && c->state().collapsed();
        // When the platform declines the resize, the press goes on as an ordinary one and can
        // still start a title drag.
        if (edges && !collapsed && windowHandle() && windowHandle()->startSystemResize(edges)) return true;
        if (local.y() >= NoteWindowController::titleHeight) return false;
        if (c && c->state().renaming()) return false;
        tracking_ = true;
        dragging_ = false;
        pressGlobal_ = global;
        originAtPress_ = QPointF(pos());
        pressedButton_ = qobject_cast<QAbstractButton*>(watched);
        return false;  // buttons still get their press; a drag takes it back
    }
    if (!tracking_) return false;
    if (event->type() == QEvent::MouseMove) {
        QPointF d = global - pressGlobal_;
        // A move of (2, 2) is about 2.8 long and stays a click; (3, 0) starts the drag. Once
        // dragging, the test is skipped, so the window also follows the pointer back to its start.
        if (!dragging_ && std::hypot(d.x(), d.y()) < dragThreshold) return false;
        if (!dragging_ && pressedButton_) pressedButton_->setDown(false);
        dragging_ = true;
        // Computed from the position at the press, not from the last move, so rounding errors do
        // not add up.
        move((originAtPress_ + d).toPoint());
        return true;
    }
    // Release: a click that never moved reaches the title bar; a drag ends here.
    bool dragged = dragging_;
    tracking_ = false;
    dragging_ = false;
    pressedButton_.clear();
    return dragged;
}

}  // namespace note
