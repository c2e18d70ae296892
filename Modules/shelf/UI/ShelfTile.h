#pragma once
// One shelved file or folder: its icon, name and size. Double click opens it, dragging offers the
// file itself, and the context menu opens, reveals, sends to notes or forgets the reference.
#include "shelf/Shared/ShelfTypes.h"

#include <QPoint>
#include <QWidget>

class QMenu;
class QMimeData;

namespace shelf {

class ShelfModel;

class ShelfTile : public QWidget {
public:
    ShelfTile(const ShelfItem& item, ShelfModel& model, QWidget* parent = nullptr);
    const ShelfItem& item() const { return item_; }
    bool hover() const { return hover_; }
    // The context menu as it is shown now; the caller owns it.
    QMenu* buildMenu();
    // What a drag out of the tile carries: the file, or nothing once it is gone.
    QMimeData* dragData() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHover(bool hover);

    ShelfItem item_;
    ShelfModel& model_;
    bool hover_ = false;
    QPoint pressedAt_;
    bool pressed_ = false;
};

}  // namespace shelf
