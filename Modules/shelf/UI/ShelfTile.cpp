/*
 * Shows one shelved item and turns mouse input into actions on it. The labels are built once from
 * a copy of the item, so a changed item needs a new tile. Opening, revealing, noting and removing
 * go through the model, while a drag is run here: a left press records its position, and a later
 * move far enough away starts it. Hover is kept only to tint the background.
 */
#include "ShelfTile.h"

#include "ShelfModel.h"
#include "ShelfStyle.h"
#include "TileName.h"

#include "ZentKit/Theme/ZentFormat.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace shelf {

using zent::ZentTheme;

ShelfTile::ShelfTile(const ShelfItem& item, ShelfModel& model, QWidget* parent) : QWidget(parent), item_(item), model_(model) {
    setObjectName("shelf-tile");
    QString tip = QString::fromStdString(item_.path);
    // An item that could not go to the Trash carries the reason, shown as a second line below the
    // path.
    if (item_.stayed) tip += QStringLiteral("\n未移到废纸篓:") + QString::fromStdString(*item_.stayed);
    setToolTip(tip);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(3);

    auto* icon = new QLabel;
    icon->setObjectName("tile-icon");
    icon->setFixedSize(40, 40);
    // Asked anew for every tile: the system's icon follows the file's type and theme.
    icon->setPixmap(QFileIconProvider().icon(QFileInfo(QString::fromStdString(item_.path))).pixmap(40, 40));
    icon->setScaledContents(true);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new TileName(QString::fromStdString(item_.name));
    name->setObjectName("tile-name");
    name->setFont(zent::ZentText::font(10.5));
    column->addWidget(name);

    // A missing item shows the disk notice whether it is a file or a folder; otherwise a file
    // shows its size and a folder has no third line.
    if (item_.missing.value_or(false)) {
        // Its disk is detached: the item stays on the shelf, greyed, until the disk is back.
        icon->setEnabled(false);
        auto* missing = zent::ZentText::plainLabel(QStringLiteral("磁盘未连接"), zent::ZentText::font(9), ZentTheme::text3());
        missing->setObjectName("tile-missing");
        missing->setAlignment(Qt::AlignHCenter);
        column->addWidget(missing);
    } else if (!item_.isDir) {
        auto* size = zent::ZentText::plainLabel(zent::ZentFormat::bytes(static_cast<double>(item_.size)), zent::ZentText::font(9),
                                       ZentTheme::text3());
        size->setObjectName("tile-size");
        size->setAlignment(Qt::AlignHCenter);
        column->addWidget(size);
    }
}

QMenu* ShelfTile::buildMenu() {
    auto* menu = new QMenu;
    // The actions capture this copy and the model's address, never the tile, because a new list
    // can replace the tiles while the menu is open. The model must outlive the menu.
    const ShelfItem item = item_;
    ShelfModel* model = &model_;
    menu->addAction(QStringLiteral("打开"), [model, item] { model->open(item); });
    menu->addAction(QStringLiteral("在文件管理器中显示"), [model, item] { model->reveal(item); });
    if (model_.noteAvailable()) menu->addAction(QStringLiteral("记到笔记"), [model, item] { model->sendToNote({item}); });
    menu->addSeparator();
    // By id: the tile may be gone by the time the menu's action runs.
    menu->addAction(QStringLiteral("移除记录(不删文件)"), [model, id = item.id] { model->remove(id); });
    return menu;
}

QMimeData* ShelfTile::dragData() const {
    auto* data = new QMimeData;
    QString path = QString::fromStdString(item_.path);
    // Checked when the drag starts, not when the tile was built, so a file deleted in between
    // yields empty data and not a dead path.
    if (QFileInfo::exists(path)) data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

void ShelfTile::paintEvent(QPaintEvent*) {
    if (!hover_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = ZentTheme::primary().current();
    fill.setAlphaF(0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void ShelfTile::setHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    update();
}

void ShelfTile::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHover(true);
}

void ShelfTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHover(false);
}

void ShelfTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // No release handler clears this; the button test in mouseMoveEvent discards a press that
        // ended without a drag.
        pressed_ = true;
        pressedAt_ = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void ShelfTile::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    // Small movements within the platform's drag distance still count as a click, so a shaky
    // double click opens the item and does not drag it.
    if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before exec(), which runs its own event loop and takes over the release; another
    // drag then needs a new press.
    pressed_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    if (auto* icon = findChild<QLabel*>("tile-icon")) drag->setPixmap(icon->pixmap());
    // Move is not offered, so a drop target is never told that it may take the original away.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

void ShelfTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) model_.open(item_);
}

void ShelfTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildMenu();
    // popup() returns at once, so the menu that buildMenu() handed over has to delete itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace shelf
