/*
 * Shows the results of a search over the notes as hand-painted rows under a query field. Typing
 * stores the query in the shared window state and asks the controller to search; results return as
 * state changes, which rebuild the list, while a change of selection only repaints it. Hovering
 * sets the same selection index that Return opens through the controller. That index is a position
 * in the state's hits, so rows must be created in the same order.
 */
#include "NoteSearchOverlay.h"

#include "NoteIconButton.h"
#include "NoteStrings.h"
#include "NoteStyle.h"
#include "NoteWindowController.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace note {
namespace {

using zent::ZentTheme;

// One result. It keeps its own copy of the hit, because a replaced row lives on until its deferred
// deletion, when the state's list may already hold other results. The state is a reference and
// must outlive the row.
class HitRow : public QWidget {
public:
    HitRow(NoteWinState& state, const NoteSearchHit& hit, int index, QWidget* parent)
        : QWidget(parent), state_(state), hit_(hit), index_(index) {
        bool snippet = !hit.snippet.empty();
        setFixedHeight(snippet ? 16 + 18 + 2 + 15 : 16 + 18);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setProperty("hitPath", qs(hit.path));
    }
    int index() const { return index_; }

protected:
    void enterEvent(QEnterEvent*) override {
        if (state_.searchSel() != index_) state_.setSearchSel(index_);
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (auto c = state_.controller()) c->openHit(qs(hit_.path));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (state_.searchSel() == index_) {
            QColor ground = ZentTheme::accent().current();
            ground.setAlphaF(0.14f);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(path, ground);
        }
        QFont badgeFont = zent::ZentText::font(10.5, QFont::Bold);
        QString count = QString::number(hit_.count);
        // The badge is measured before the name, which gets the space left over. In a row 300 wide
        // the line ends at 290; a badge 20 wide starts at 270, and after a gap of 8 the name has
        // 252 before it is elided.
        double badgeW = QFontMetricsF(badgeFont).horizontalAdvance(count) + 12;
        double badgeH = QFontMetricsF(badgeFont).height() + 2;
        QRectF line(10, 8, width() - 20, 18);
        QRectF badge(line.right() - badgeW, line.center().y() - badgeH / 2, badgeW, badgeH);
        QColor accent = ZentTheme::accent().current();
        QColor capsule = accent;
        capsule.setAlphaF(0.13f);
        QPainterPath pill;
        pill.addRoundedRect(badge, badgeH / 2, badgeH / 2);
        painter.fillPath(pill, capsule);
        painter.setFont(badgeFont);
        painter.setPen(accent);
        painter.drawText(badge, Qt::AlignCenter, count);

        QFont nameFont = zent::ZentText::font(12.5, QFont::DemiBold);
        painter.setFont(nameFont);
        // The note already open in this window has its name in the accent colour.
        bool here = samePath(qs(hit_.path), state_.path());
        painter.setPen(here ? accent : ZentTheme::primary().current());
        QRectF nameRect(line.left(), line.top(), badge.left() - 8 - line.left(), line.height());
        QString name = QFontMetrics(nameFont).elidedText(withoutMd(qs(hit_.name)), Qt::ElideRight, static_cast<int>(nameRect.width()));
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

        if (!hit_.snippet.empty()) {
            QFont snippetFont = zent::ZentText::font(11);
            painter.setFont(snippetFont);
            painter.setPen(ZentTheme::text3().current());
            QRectF snippetRect(10, line.bottom() + 2, width() - 20, 15);
            QString text = qs(hit_.snippet);
            // The snippet has a single line, so line breaks are turned into spaces before it is
            // elided.
            text.replace(u'\n', u' ');
            painter.drawText(snippetRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QFontMetrics(snippetFont).elidedText(text, Qt::ElideRight, static_cast<int>(snippetRect.width())));
        }
    }

private:
    NoteWinState& state_;
    NoteSearchHit hit_;
    int index_;
};

class SearchIcon : public QWidget {
public:
    explicit SearchIcon(QWidget* parent) : QWidget(parent) { setFixedSize(15, 15); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        zent::ZentIcon::paint(painter, QRectF(rect()), "search", 1.6, false, ZentTheme::text3().current());
    }
};

}  // namespace

NoteSearchOverlay::NoteSearchOverlay(NoteWinState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(40);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(7);
    row->addWidget(new SearchIcon(header));
    field_ = new QLineEdit(header);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("搜索所有笔记…"));
    field_->setFont(zent::ZentText::font(13));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    row->addWidget(field_, 1);
    close_ = new NoteIconButton("x", 13, QStringLiteral("关闭 (Esc)"), [this] {
        if (auto c = state_.controller()) c->closeSearch();
    }, header);
    row->addWidget(close_);
    body->addWidget(header);

    // Reserves the row just below the header, which is 40 high; paintEvent() draws the hairline
    // there.
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setObjectName("separator");
    body->addWidget(line);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and list stay unfilled so that the ground painted by the overlay, with its rounded
    // corners, shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    stack_ = new QVBoxLayout(list_);
    stack_->setContentsMargins(4, 4, 4, 4);
    stack_->setSpacing(0);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);  // after setWidget(), which turns it on
    body->addWidget(scroll_, 1);

    // textEdited fires for the user's typing but not for setText(), so a query copied in from the
    // state does not start another search.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.setSearchQuery(text);
        if (auto c = state_.controller()) c->runSearch();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (auto c = state_.controller()) c->openSelectedHit();
    });
    connect(&state_, &NoteWinState::changed, this, [this](NoteWinState::Field field) {
        using F = NoteWinState::Field;
        switch (field) {
        case F::searchQuery:
            // The field's own edits come back as this change; setting an equal text again would
            // throw the cursor to the end in the middle of typing.
            if (field_->text() != state_.searchQuery()) field_->setText(state_.searchQuery());
            // The hint's wording depends on the query. Existing hits stay on screen until new ones
            // replace them.
            if (state_.hits().empty()) rebuild();
            break;
        case F::hits:
        // A change of path alters no hit, but it changes which row is marked as the open note.
        case F::path:
            rebuild();
            break;
        case F::searchSel:
            select();
            break;
        case F::searchFocus:
            // Needed besides showEvent(), which does not run when the overlay is already visible.
            field_->setFocus();
            break;
        default:
            break;
        }
    });
    // Signals tell only of later changes, so whatever the state already holds is taken over once
    // here.
    field_->setText(state_.searchQuery());
    rebuild();
}

// A query that is empty after trimming gets the invitation to type, any other the words for no
// match.
QString NoteSearchOverlay::hintText() const {
    return trimmedBlanks(state_.searchQuery()).isEmpty() ? QStringLiteral("输入关键词,搜索所有笔记内容")
                                                        : QStringLiteral("没有匹配的笔记");
}

// Rows are hidden at once but deleted later, so a rebuild reached from a row's own mouse handler
// does not destroy the object still running. Deleting the layout items frees only those, not the
// widgets.
void NoteSearchOverlay::rebuild() {
    for (QWidget* row : rows_) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    while (QLayoutItem* item = stack_->takeAt(0)) delete item;
    if (state_.hits().empty()) {
        auto* hint = new QLabel(hintText(), list_);
        hint->setFont(zent::ZentText::font(12));
        hint->setAlignment(Qt::AlignCenter);
        hint->setContentsMargins(0, 24, 0, 24);
        zent::ZentText::setColor(hint, ZentTheme::text3());
        stack_->addWidget(hint);
        // The hint is kept among the rows so that the next rebuild removes it too; select()
        // therefore checks the type before scrolling to an entry.
        rows_.push_back(hint);
    } else {
        int index = 0;
        for (const NoteSearchHit& hit : state_.hits()) {
            auto* row = new HitRow(state_, hit, index++, list_);
            stack_->addWidget(row);
            rows_.push_back(row);
        }
    }
    // The list is stretched to the viewport's height; this takes up the surplus and keeps a few
    // rows at the top.
    stack_->addStretch(1);
}

// All rows repaint, as the previously selected one is not remembered. A negative index counts as
// 0, and one past the end, such as 5 with three rows, scrolls nowhere.
void NoteSearchOverlay::select() {
    for (QWidget* row : rows_) row->update();
    auto sel = static_cast<std::size_t>(std::max<std::int64_t>(0, state_.searchSel()));
    // Just enough scrolling to bring the selected row into view.
    if (sel < rows_.size() && dynamic_cast<HitRow*>(rows_[sel])) scroll_->ensureWidgetVisible(rows_[sel], 0, 0);
}

void NoteSearchOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus waits for the next turn of the event loop, when showing has finished. With the field
    // as context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, field_, [this] { field_->setFocus(); });
}

void NoteSearchOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Rounded at the bottom only, like the window under it.
    QRectF r(rect());
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    // The 14 here must match NoteRootView::radius, or the overlay's corners would not follow the
    // window's.
    path.lineTo(r.right(), r.bottom() - 14);
    path.quadTo(r.bottomRight(), QPointF(r.right() - 14, r.bottom()));
    path.lineTo(r.left() + 14, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - 14));
    path.closeSubpath();
    painter.fillPath(path, NoteStyle::solidBG().current());
    painter.fillRect(QRectF(0, 40, width(), 0.5), ZentTheme::separator().current());
}

}  // namespace note
