#pragma once
// A tall page of known content and the frames a scrolling view with a fixed header and footer
// shows of it, for the long-capture tests.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace screenshot::test {

// Bands of coloured blocks and text lines with short blank gaps, like a document; seeded, so
// every run draws the same page.
inline QImage tallPage(int width, int height, quint32 seed = 7) {
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QRandomGenerator random(seed);
    QFont font;
    font.setPixelSize(13);
    painter.setFont(font);
    int y = 4, line = 0;
    while (y < height) {
        const int band = 14 + random.bounded(30);
        QColor tint = QColor::fromHsv(random.bounded(360), 60 + random.bounded(120), 200 + random.bounded(50));
        painter.fillRect(QRect(6, y, width - 12 - random.bounded(width / 3), band), tint);
        painter.fillRect(QRect(10 + random.bounded(width - 60), y + 2, 8 + random.bounded(40), band - 4),
                         QColor::fromHsv(random.bounded(360), 200, 120));
        painter.setPen(Qt::black);
        painter.drawText(QRect(14, y, width - 20, band), Qt::AlignVCenter, QString("第 %1 行 · line %1").arg(++line));
        y += band + 1 + random.bounded(8);
    }
    return page;
}

inline QImage bar(int width, int height, QColor colour, const QString& text) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// What a view shows: the header, `viewport` rows of the page from `scrolled` down, the footer.
struct ScrollingView {
    QImage page, header, footer;
    int viewport;

    int maxScroll() const { return page.height() - viewport; }
    QImage frame(int scrolled) const {
        QImage out(page.width(), header.height() + viewport + footer.height(), QImage::Format_RGB32);
        QPainter painter(&out);
        painter.drawImage(0, 0, header);
        painter.drawImage(QPoint(0, header.height()), page, QRect(0, scrolled, page.width(), viewport));
        painter.drawImage(0, header.height() + viewport, footer);
        return out;
    }
    // The page as one image: header, every row of the page, footer.
    QImage whole() const {
        QImage out(page.width(), header.height() + page.height() + footer.height(), QImage::Format_RGB32);
        QPainter painter(&out);
        painter.drawImage(0, 0, header);
        painter.drawImage(0, header.height(), page);
        painter.drawImage(0, header.height() + page.height(), footer);
        return out;
    }
    // Frames at 0 and then after each step (repeated until the end of the page).
    std::vector<QImage> frames(const std::vector<int>& steps) const {
        std::vector<QImage> out{frame(0)};
        int at = 0;
        for (std::size_t i = 0; at < maxScroll(); ++i) {
            at = std::clamp(at + steps[i % steps.size()], 0, maxScroll());
            out.push_back(frame(at));
        }
        return out;
    }
};

// Pixels whose colour differs by more than a small amount in any channel; -1 when the sizes differ.
inline long long differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long long count = 0;
    for (int row = 0; row < x.height(); ++row) {
        auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 8 || std::abs(qGreen(p[col]) - qGreen(q[col])) > 8 ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > 8)
                ++count;
    }
    return count;
}

}  // namespace screenshot::test
