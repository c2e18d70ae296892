/*
 * Lays tiles out in rows of equally wide cells, each row as tall as its tallest tile. place()
 * serves both measuring and moving: heightForWidth() calls it without moving anything, while
 * setTiles() and resizeEvent() let it set the geometry, so the height promised to a layout matches
 * the placing.
 */
#include "TileGrid.h"

#include <algorithm>

namespace shelf {

TileGrid::TileGrid(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TileGrid::setTiles(std::vector<QWidget*> tiles) {
    // Later: the old tiles may be in the middle of handling the event that replaced them.
    for (QWidget* tile : tiles_) {
        tile->hide();
        tile->deleteLater();
    }
    tiles_ = std::move(tiles);
    for (QWidget* tile : tiles_) {
        tile->setParent(this);
        tile->show();
    }
    place(width(), true);
    updateGeometry();
}

int TileGrid::columns(int width) {
    int inner = width - 2 * margin;
    // n columns need n * 68 + (n - 1) * 6, hence the one extra gap: at 240, (224 + 6) / 74 gives
    // 3. The minimum of 1 keeps place() from dividing by zero.
    return std::max(1, (inner + columnGap) / (minColumn + columnGap));
}

int TileGrid::place(int width, bool move) const {
    if (tiles_.empty()) return 2 * margin;
    int count = columns(width);
    // At 240 this is (240 - 16 - 12) / 3 = 70; the 2 pixels left over stay at the right.
    int cell = std::max(1, (width - 2 * margin - (count - 1) * columnGap) / count);
    int y = margin;
    for (std::size_t first = 0; first < tiles_.size(); first += count) {
        int rowHeight = 0;
        std::size_t end = std::min(tiles_.size(), first + count);
        for (std::size_t i = first; i < end; ++i) {
            QWidget* tile = tiles_[i];
            rowHeight = std::max(rowHeight, tile->hasHeightForWidth() ? tile->heightForWidth(cell) : tile->sizeHint().height());
        }
        for (std::size_t i = first; i < end; ++i) {
            int x = margin + static_cast<int>(i - first) * (cell + columnGap);
            if (move) tiles_[i]->setGeometry(x, y, cell, rowHeight);
        }
        y += rowHeight + rowGap;
    }
    return y - rowGap + margin;
}

QSize TileGrid::sizeHint() const {
    int width = 240;
    return QSize(width, heightForWidth(width));
}

int TileGrid::heightForWidth(int width) const {
    return place(width, false);
}

void TileGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

}  // namespace shelf
