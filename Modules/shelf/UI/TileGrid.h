#pragma once
// The tiles in as many columns of at least 68 points as the width allows (three in the shelf's
// 240-point window), 6 points between columns, 8 between rows, 8 around.
#include <QWidget>

#include <vector>

namespace shelf {

class TileGrid : public QWidget {
public:
    static constexpr int minColumn = 68;
    static constexpr int columnGap = 6;
    static constexpr int rowGap = 8;
    static constexpr int margin = 8;

    explicit TileGrid(QWidget* parent = nullptr);
    // Takes the tiles as children, in their order; the earlier tiles are deleted.
    void setTiles(std::vector<QWidget*> tiles);
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    static int columns(int width);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the tiles for the width and gives the height they take.
    int place(int width, bool move) const;

    std::vector<QWidget*> tiles_;
};

}  // namespace shelf
