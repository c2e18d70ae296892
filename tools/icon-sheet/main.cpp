// Draws every icon of the kit at 16, 24 and 48 px on a light and a dark background, with its
// name, into one PNG: the contact sheet to look at after touching any drawing.
//   zent-icon-sheet OUT.png
#include "ZentKit/Icons/IconTable.h"
#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One icon to draw; standIn tells which of the two tables the name came from and changes nothing
// but the label's colour.
struct Entry {
    std::string name;
    bool standIn;
};

// The drawings and gaps take 152 px of the width, which leaves about 97 for the name.
constexpr int cellWidth = 250;
constexpr int cellHeight = 64;
constexpr int columns = 4;

// Fills the cell from left to right, with x as the running left edge of the next item.
void drawCell(QPainter& painter, const QRect& cell, const Entry& entry, bool dark) {
    QColor background = dark ? QColor(0x1E, 0x1E, 0x20) : QColor(0xF5, 0xF5, 0xF7);
    QColor ink = dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E);
    painter.fillRect(cell, background);
    int x = cell.left() + 8;
    // Despite its name this is the top of the 48 px box. Adding 48 - size makes the sizes share a
    // bottom edge: the 16 px icon starts 40 px down and ends at 56, as the 48 px one does.
    int baseline = cell.top() + 8;
    for (int size : {16, 24, 48}) {
        QRectF box(x, baseline + (48 - size), size, size);
        zent::ZentIcon::paint(painter, box, entry.name, 1.6, false, ink);
        x += size + 8;
    }
    // Filled mode beside, small, so that fills that go wrong show up too.
    zent::ZentIcon::paint(painter, QRectF(x, baseline + 24, 24, 24), entry.name, 1.6, true,
                          dark ? zent::ZentTheme::accent().dark : zent::ZentTheme::accent().light);
    x += 32;
    painter.setPen(entry.standIn ? QColor(0xFF, 0x9F, 0x0A) : ink);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(QRect(x, cell.top(), cell.right() - x, cell.height()), Qt::AlignVCenter | Qt::TextWordWrap,
                     QString::fromStdString(entry.name));
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the argument check because Qt takes its own options out of argc and argv; text
    // drawing needs it too.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zent-icon-sheet OUT.png\n");
        return 2;
    }
    std::vector<Entry> entries;
    for (const auto& [name, markup] : zent::iconMarkupTable()) entries.push_back({name, false});
    for (const auto& [name, markup] : zent::symbolStandInTable()) entries.push_back({name, true});

    // Rounds up, so 9 icons take (9 + 3) / 4 = 3 rows.
    int rows = static_cast<int>((entries.size() + columns - 1) / columns);
    // Light cells fill the left half, dark ones the right.
    QImage sheet(columns * cellWidth * 2, rows * cellHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and a last row that is not full leaves cells
    // undrawn.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        int row = static_cast<int>(i) / columns;
        int column = static_cast<int>(i) % columns;
        // Entry 5 is row 1, column 1: light at (250, 64), dark at (1250, 64).
        QRect light(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
        QRect dark = light.translated(columns * cellWidth, 0);
        drawCell(painter, light, entries[i], false);
        drawCell(painter, dark, entries[i], true);
    }
    // Ends painting before the image is saved.
    painter.end();
    // The format follows from the file suffix, so an unknown suffix fails here as well.
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "zent-icon-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu icons\n", argv[1], entries.size());
    return 0;
}
