#pragma once
// The content of the shelf's floating window: the header strip, the clear-confirmation bar, and
// the drop hint or the grid of tiles. Files dropped anywhere on it join the shelf.
#include <QWidget>

class QLabel;
class QMimeData;
class QScrollArea;

namespace zent {
class ZentIconButton;
}

namespace shelf {

class ShelfModel;
class TileGrid;

class ShelfWindow : public QWidget {
public:
    explicit ShelfWindow(ShelfModel& model, QWidget* parent = nullptr);
    bool dropTargeted() const { return dropTargeted_; }
    // A drag is taken only when it carries at least one file URL.
    static bool accepts(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildConfirmBar();
    QWidget* buildDropHint();
    void refresh();
    void rebuildTiles();
    void setDropTargeted(bool targeted);

    ShelfModel& model_;
    bool dropTargeted_ = false;

    QLabel* count_ = nullptr;
    zent::ZentIconButton* noteButton_ = nullptr;
    zent::ZentIconButton* clearButton_ = nullptr;
    zent::ZentIconButton* collapseButton_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* confirmBar_ = nullptr;
    QLabel* stayed_ = nullptr;
    QWidget* dropHint_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TileGrid* grid_ = nullptr;
    QWidget* border_ = nullptr;
};

}  // namespace shelf
