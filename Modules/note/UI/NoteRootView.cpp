/*
 * Places the title bar, file tree, editor and search overlay at fixed coordinates worked out from
 * the window size and three state flags. A resize or a change of one of those flags runs
 * relayout(), and paintEvent() then draws the ground and the hairlines in the gaps left between
 * the children. The two therefore share their numbers: moving a boundary in one means moving it in
 * the other.
 */
#include "NoteRootView.h"

#include "NoteEditor.h"
#include "NoteSearchOverlay.h"
#include "NoteSidebar.h"
#include "NoteStyle.h"
#include "NoteTitleBar.h"
#include "NoteWinState.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace note {
namespace {

// The box behind the editor: the editor's light ground, rounded where it meets the window's
// bottom corners.
class EditorBox : public QWidget {
public:
    EditorBox(NoteWinState& state, QWidget* parent) : QWidget(parent), state_(state) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF r(rect());
        // With the tree open the editor's left side meets the tree, not the window's corner, so
        // that corner stays square.
        double left = state_.treeOpen() ? 0 : NoteRootView::radius;
        double right = NoteRootView::radius;
        QPainterPath path;
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        path.lineTo(r.right(), r.bottom() - right);
        // The corner itself is the control point: at 300 by 200 the curve runs from (300, 186) to
        // (286, 200), bending towards (300, 200).
        path.quadTo(r.bottomRight(), QPointF(r.right() - right, r.bottom()));
        path.lineTo(r.left() + left, r.bottom());
        if (left > 0) path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - left));
        path.closeSubpath();
        painter.fillPath(path, NoteStyle::editorBG().current());
    }

private:
    NoteWinState& state_;
};

}  // namespace

NoteRootView::NoteRootView(NoteWinState& state, NoteEditor& editor, QWidget* parent) : QWidget(parent), state_(state) {
    setAttribute(Qt::WA_TranslucentBackground);
    editorBox_ = new EditorBox(state, this);
    auto* box = new QVBoxLayout(editorBox_);
    box->setContentsMargins(0, 0, 0, 0);
    // Adding it to the layout makes the box the Qt parent of the editor's scroll view.
    box->addWidget(editor.scrollView());
    sidebarHost_ = new NoteSidebar(state, this);
    titleHost_ = new NoteTitleBar(state, this);
    searchHost_ = new NoteSearchOverlay(state, this);
    connect(&state_, &NoteWinState::changed, this, [this](NoteWinState::Field field) {
        using F = NoteWinState::Field;
        if (field == F::collapsed || field == F::treeOpen || field == F::searchOpen) relayout();
    });
    relayout();
}

void NoteRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Collapsed overrides the other flags: only the title bar stays visible, whatever the tree and
// search flags say. Heights and widths are clamped at zero for a window smaller than the fixed
// parts.
void NoteRootView::relayout() {
    const double w = width();
    const double h = std::max(height() - contentTop, 0.0);
    const bool collapsed = state_.collapsed();
    const bool tree = state_.treeOpen() && !collapsed;
    titleHost_->setGeometry(QRectF(0, 0, w, 34).toRect());
    sidebarHost_->setVisible(tree);
    if (tree) sidebarHost_->setGeometry(QRectF(0, contentTop, 188, h).toRect());
    editorBox_->setVisible(!collapsed);
    if (!collapsed) {
        // The tree ends at 188 and the editor starts at 189, leaving one column for the separator;
        // a 560 wide window gives the editor 371.
        QRectF r = tree ? QRectF(189, contentTop, std::max(w - 189, 0.0), h) : QRectF(0, contentTop, w, h);
        editorBox_->setGeometry(r.toRect());
    }
    bool search = state_.searchOpen() && !collapsed;
    searchHost_->setVisible(search);
    if (search) {
        searchHost_->setGeometry(QRectF(0, contentTop, w, h).toRect());
        // The overlay covers both tree and editor, so it must be the topmost sibling.
        searchHost_->raise();
    }
    update();
}

void NoteRootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath glass;
    // The half-pixel inset keeps the outline from being cut off at the widget's border.
    glass.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // No desktop blur to borrow: a nearly opaque ground in the appearance's tone stands in.
    bool dark = zent::ZentTheme::isDark();
    painter.fillPath(glass, dark ? QColor(44, 44, 46, 245) : QColor(246, 246, 248, 245));
    if (dark) painter.fillPath(glass, QColor(30, 30, 32, 140));
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 30), 0.5));
    painter.drawPath(glass);
    QColor line = NoteStyle::separator().current();
    // The title bar ends at 34 and contentTop, 34.5, rounds to 35 for the children, so this row is
    // left uncovered.
    if (!state_.collapsed()) painter.fillRect(QRectF(0, 34, width(), 0.5), line);
    if (state_.treeOpen() && !state_.collapsed()) painter.fillRect(QRectF(188, contentTop, 0.5, height() - contentTop), line);
}

}  // namespace note
