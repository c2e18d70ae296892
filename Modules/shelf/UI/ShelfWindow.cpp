/*
 * Lays out the shelf window as a column of header, divider, confirmation bar, notice of items kept
 * out of the Trash, and either the drop hint or the scrolling grid. All parts are created once in
 * the constructor; afterwards refresh() only switches their visibility and texts from the model's
 * state, and rebuildTiles() replaces the tiles when the items change. Buttons and drops call the
 * model, whose signals lead back to these two methods. The drop ring lies outside the layout and
 * is sized by resizeEvent().
 */
#include "ShelfWindow.h"

#include "ZentKit/Icons/ZentIconButton.h"
#include "ShelfModel.h"
#include "ShelfStyle.h"
#include "ShelfTile.h"
#include "TileGrid.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentCloseButton.h"
#include "ZentKit/Theme/ZentSmallButton.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shelf {
namespace {

using zent::ZentTheme;

class FaintDivider : public QWidget {
public:
    FaintDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor line = ZentTheme::separator().current();
        // Scales the theme's own alpha and does not replace it: a separator at 0.2 is drawn at
        // 0.1.
        line.setAlphaF(line.alphaF() * 0.5f);
        QPainter(this).fillRect(rect(), line);
    }
};

class ConfirmBar : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QColor fill = ShelfStyle::orange().current();
        fill.setAlphaF(0.1f);
        QPainter(this).fillRect(rect(), fill);
    }
};

// The accent ring over the whole window while files are dragged over it; clicks pass through.
class DropBorder : public QWidget {
public:
    explicit DropBorder(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ZentTheme::accent().current(), 2));
        painter.setBrush(Qt::NoBrush);
        // A 2-point pen is centred on its path, so the path is drawn in by 1. In a 240-wide window
        // it runs from 1 to 239 and the stroke covers 0 to 2 and 238 to 240, with nothing cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);  // inside the edge
    }
};

// The header's buttons: a 16-point icon in one colour, in a 20 by 22 frame.
zent::ZentIconButton* headerButton(std::string icon, const QString& help, const zent::ZentDynamicColor& color,
                                   std::function<void()> action) {
    auto* button = new zent::ZentIconButton(std::move(icon), 16, help, std::move(action));
    zent::ZentText::setColor(button, color);  // the button draws in its text colour
    button->setFixedSize(20, 22);
    return button;
}

}  // namespace

// The order matters: refresh() uses every part without a null check, so the header, bar, hint,
// scroll area and ring must exist before the first signal can arrive.
ShelfWindow::ShelfWindow(ShelfModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("shelf-window");
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    divider_ = new FaintDivider;
    column->addWidget(divider_);
    column->addWidget(buildConfirmBar());
    // After a clear into the Trash: the items that could not go, and why.
    stayed_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(10.5), ShelfStyle::orange());
    stayed_->setObjectName("shelf-stayed");
    stayed_->setWordWrap(true);
    stayed_->setContentsMargins(10, 6, 10, 6);
    column->addWidget(stayed_);
    // The hint and the scroll area both stretch, but refresh() shows at most one of them, and a
    // hidden widget takes no room in the layout.
    column->addWidget(buildDropHint(), 1);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("shelf-scroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    grid_ = new TileGrid;
    grid_->setObjectName("shelf-grid");
    scroll_->setWidget(grid_);
    column->addWidget(scroll_, 1);
    // Collapsed, the room left below the header goes here: the header stays at the top.
    column->addStretch(0);

    // A plain child and not a layout entry, so that it can cover the other parts instead of taking
    // a place among them.
    border_ = new DropBorder(this);
    border_->setObjectName("shelf-drop-border");
    border_->hide();

    // Tiles first: refresh() runs the layouts at its end, and they should already see the new
    // grid.
    connect(&model_, &ShelfModel::itemsChanged, this, [this] {
        rebuildTiles();
        refresh();
    });
    // Collapsing and the confirmation change only what is visible, so the tiles stay as they are.
    connect(&model_, &ShelfModel::collapsedChanged, this, [this] { refresh(); });
    connect(&model_, &ShelfModel::confirmClearChanged, this, [this] { refresh(); });
    // The menu of every tile depends on it.
    connect(&model_, &ShelfModel::noteAvailableChanged, this, [this] { refresh(); });
    // The model may have listed its items before this window connected, and that signal is not
    // repeated, so the first fill is done directly.
    rebuildTiles();
    refresh();
}

QWidget* ShelfWindow::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName("shelf-header");
    header->setFixedHeight(static_cast<int>(ShelfModel::headerHeight));
    header->setFont(zent::ZentText::font(11));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);

    // The kit's button keeps 6 points of room above its circle; lifted by as much, the circle
    // sits in the middle of the strip.
    auto* closeBox = new QWidget;
    closeBox->setFixedSize(26, 20);
    auto* close = new zent::ZentCloseButton(QStringLiteral("收起暂存柜"), [this] { model_.hideWindow(); }, closeBox);
    close->setObjectName("shelf-close");
    close->move(0, -6);
    row->addWidget(closeBox, 0, Qt::AlignVCenter);

    auto* icon = new zent::ZentIconView("tray.full", 16, 1.6, false);
    icon->setColor(QColor(0x5A, 0xC8, 0xFA));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* title = zent::ZentText::plainLabel(QStringLiteral("暂存柜"), zent::ZentText::font(12.5, QFont::DemiBold), ZentTheme::primary());
    title->setObjectName("shelf-title");
    row->addWidget(title, 0, Qt::AlignVCenter);
    count_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(11), ZentTheme::text2());
    count_->setObjectName("shelf-count");
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    const zent::ZentDynamicColor& muted = ZentTheme::text2();
    // The items are read when the button is clicked, so the note gets the whole shelf as it stands
    // then, not as it was when the header was built.
    noteButton_ = headerButton("note", QStringLiteral("记到笔记"), muted, [this] { model_.sendToNote(model_.items()); });
    noteButton_->setObjectName("shelf-note");
    row->addWidget(noteButton_, 0, Qt::AlignVCenter);
    // The model decides what a tap means: a stored mode of "record" or "delete" clears directly,
    // anything else toggles the confirmation bar.
    clearButton_ = headerButton("trash", QStringLiteral("清空"), muted, [this] { model_.clearTapped(); });
    clearButton_->setObjectName("shelf-clear");
    row->addWidget(clearButton_, 0, Qt::AlignVCenter);
    // Passes the current height so that the model can remember it when collapsing, but not below
    // 200: 420 is kept, 150 becomes 200. When expanding, the strip's height is not remembered.
    collapseButton_ = headerButton("chevron.up", QStringLiteral("收起成一条"), muted, [this] { model_.toggleCollapse(height()); });
    collapseButton_->setObjectName("shelf-collapse");
    row->addWidget(collapseButton_, 0, Qt::AlignVCenter);
    return header;
}

// The two choices send their mode straight to the model without storing it as the setting, and
// clear() also hides the bar. The cross only hides the bar and clears nothing.
QWidget* ShelfWindow::buildConfirmBar() {
    confirmBar_ = new ConfirmBar;
    confirmBar_->setObjectName("shelf-confirm");
    auto* row = new QHBoxLayout(confirmBar_);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    row->addWidget(zent::ZentText::plainLabel(QStringLiteral("清空:"), zent::ZentText::font(11), ZentTheme::primary()));
    auto* record = new zent::ZentSmallButton(QStringLiteral("只清记录"), [this] { model_.clear("record"); });
    record->setObjectName("shelf-clear-record");
    row->addWidget(record);
    auto* trash = new zent::ZentSmallButton(QStringLiteral("原文件移到废纸篓"), [this] { model_.clear("delete"); });
    zent::ZentText::setColor(trash, ZentTheme::bad());  // it moves files to the Trash
    trash->setObjectName("shelf-clear-delete");
    row->addWidget(trash);
    row->addStretch(1);
    auto* dismiss = headerButton("xmark", QString(), ZentTheme::text2(), [this] { model_.setConfirmClear(false); });
    dismiss->setObjectName("shelf-confirm-close");
    row->addWidget(dismiss);
    return confirmBar_;
}

QWidget* ShelfWindow::buildDropHint() {
    dropHint_ = new QWidget;
    dropHint_->setObjectName("shelf-drop-hint");
    auto* column = new QVBoxLayout(dropHint_);
    column->setSpacing(8);
    column->addStretch(1);
    auto* icon = new zent::ZentIconView("arrow.down.doc", 39, 1.6, false);
    zent::ZentText::setColor(icon, ZentTheme::text3());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* hint = zent::ZentText::plainLabel(QStringLiteral("把文件或文件夹拖到这里"), zent::ZentText::font(12), ZentTheme::text2());
    column->addWidget(hint, 0, Qt::AlignHCenter);
    auto* note = zent::ZentText::plainLabel(QStringLiteral("只记引用,不复制;需要时再拖出去"), zent::ZentText::font(10.5), ZentTheme::text3());
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return dropHint_;
}

// Works everything out from the model and never from the previous look of the window, so it may
// run after any signal, in any order and more than once.
void ShelfWindow::refresh() {
    bool empty = model_.items().empty();
    bool collapsed = model_.collapsed();
    count_->setVisible(!empty);
    count_->setText(QString::number(model_.items().size()));
    // Sending needs the note module, something to send and the expanded window; the clear button
    // needs only the last two.
    noteButton_->setVisible(model_.noteAvailable() && !empty && !collapsed);
    clearButton_->setVisible(!empty && !collapsed);
    if (collapsed)
        collapseButton_->setIcon("chevron.down", QStringLiteral("展开"));
    else
        collapseButton_->setIcon("chevron.up", QStringLiteral("收起成一条"));
    divider_->setVisible(!collapsed);
    // One line for each item with a reason, in shelf order, as name, colon, reason.
    QStringList stayed;
    for (const ShelfItem& item : model_.items())
        if (item.stayed) stayed << QString::fromStdString(item.name) + QStringLiteral(":") + QString::fromStdString(*item.stayed);
    // The heading is set even when no item stayed behind; the next line hides the label in that
    // case.
    stayed_->setText(QStringLiteral("未移到废纸篓:\n") + stayed.join(QStringLiteral("\n")));
    stayed_->setVisible(!collapsed && !stayed.isEmpty());
    confirmBar_->setVisible(!collapsed && model_.confirmClear());
    // Exactly one of hint and grid shows while expanded, and neither while collapsed.
    dropHint_->setVisible(!collapsed && empty);
    scroll_->setVisible(!collapsed && !empty);
    // The window around us takes its least size from our layout only once the layouts have run:
    // run them now, so that the strip size asked for right after collapsing is not held to the
    // old least size.
    for (QWidget* w = this; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->layout()) w->layout()->activate();
}

// Every change of the list makes a complete new set of tiles, because a tile cannot take over
// another item. They follow the model's order, newest first, and are created without a parent and
// handed to the grid.
void ShelfWindow::rebuildTiles() {
    std::vector<QWidget*> tiles;
    for (const ShelfItem& item : model_.items()) tiles.push_back(new ShelfTile(item, model_));
    grid_->setTiles(std::move(tiles));
}

// One local file is enough, so a mix of a web link and a file is accepted here and the model drops
// the link later. Null data and data without URLs are refused.
bool ShelfWindow::accepts(const QMimeData* data) {
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

void ShelfWindow::setDropTargeted(bool targeted) {
    // Visibility and stacking are touched only on a real change of state.
    if (targeted == dropTargeted_) return;
    dropTargeted_ = targeted;
    border_->setVisible(targeted);
    // Raised so that the ring is painted above its siblings, the header and the tiles.
    border_->raise();
}

void ShelfWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A refused drag never turns the ring on.
    if (!accepts(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    setDropTargeted(true);
}

// Qt asks again as the drag moves, so the same test is repeated here; the ring was already set on
// entering.
void ShelfWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!accepts(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
}

void ShelfWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void ShelfWindow::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the ring is switched off here, and before the test
    // so that a refused drop clears it too.
    setDropTargeted(false);
    if (!accepts(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    // One call for the whole drop, in its order; the model keeps only the file URLs.
    model_.add(event->mimeData()->urls());
}

void ShelfWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the ring, so it has to follow the window's size by hand.
    border_->setGeometry(rect());
}

}  // namespace shelf
