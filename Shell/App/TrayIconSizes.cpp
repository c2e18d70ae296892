#include "TrayIconSizes.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zent::shell {
namespace {

// How much of the source pixels [first, first + 1), ... the interval [from, to) covers.
template <typename Each>
void overlaps(qreal from, qreal to, int count, Each each) {
    for (int i = std::max(0, static_cast<int>(std::floor(from))); i < count && i < to; ++i) {
        const qreal part = std::min<qreal>(i + 1, to) - std::max<qreal>(i, from);
        if (part > 0) each(i, part);
    }
}

// Hands the size asked for as it is: no scaling, no pixmap cache, no palette lookup on the way.
class ExactSizesEngine : public QIconEngine {
public:
    explicit ExactSizesEngine(std::vector<QPixmap> pixmaps) : pixmaps_(std::move(pixmaps)) {}

    QIconEngine* clone() const override { return new ExactSizesEngine(pixmaps_); }
    QString key() const override { return QStringLiteral("zent.tray"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const QPixmap& each : pixmaps_) sizes << each.size();
        return sizes;
    }
    // As a plain icon does: a picture larger than asked shrinks into it, keeping its proportions.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        QSize actual = nearest(size).size();
        if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QPixmap& best = nearest(size);
        // A size not made here (a scaled screen): Qt's scaling, as a plain icon would do.
        return best.size() == size ? best : best.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

private:
    // The smallest picture at least as large as asked, else the largest.
    const QPixmap& nearest(const QSize& size) const {
        const QPixmap* best = &pixmaps_.front();
        for (const QPixmap& each : pixmaps_) {
            const bool fits = each.width() >= size.width() && each.height() >= size.height();
            const bool bestFits = best->width() >= size.width() && best->height() >= size.height();
            if ((fits && (!bestFits || each.width() < best->width())) || (!fits && !bestFits && each.width() > best->width()))
                best = &each;
        }
        return *best;
    }

    std::vector<QPixmap> pixmaps_;
};

}  // namespace

QImage clearPicture(QSize size, QImage::Format format) {
    QImage out(size, format);
    std::memset(out.bits(), 0, static_cast<std::size_t>(out.sizeInBytes()));
    return out;
}

QImage shrunkByArea(const QImage& from, QSize to, qreal scale) {
    QImage out(to, from.format());
    const int bytes = from.depth() / 8;
    for (int y = 0; y < to.height(); ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < to.width(); ++x)
            for (int byte = 0; byte < bytes; ++byte) {
                qreal sum = 0;
                overlaps(y / scale, (y + 1) / scale, from.height(), [&](int row, qreal rowPart) {
                    const uchar* source = from.constScanLine(row);
                    overlaps(x / scale, (x + 1) / scale, from.width(), [&](int column, qreal columnPart) {
                        sum += rowPart * columnPart * source[column * bytes + byte];
                    });
                });
                line[x * bytes + byte] = static_cast<uchar>(std::min(255, static_cast<int>(std::lround(sum * scale * scale))));
            }
    }
    return out;
}

QIcon trayIconAtSizes(const QImage& picture, int slotSide) {
    const QImage square = picture.format() == QImage::Format_ARGB32_Premultiplied
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int side = square.width();
    std::vector<QPixmap> pixmaps{QPixmap::fromImage(square)};
    if (square.height() != side) return QIcon(new ExactSizesEngine(std::move(pixmaps)));
    for (int smaller : {22, slotSide})
        if (smaller > 0 && smaller < side && std::none_of(pixmaps.begin(), pixmaps.end(), [&](const QPixmap& each) {
                return each.width() == smaller;
            }))
            pixmaps.push_back(QPixmap::fromImage(shrunkByArea(square, QSize(smaller, smaller), qreal(smaller) / side)));
    return QIcon(new ExactSizesEngine(std::move(pixmaps)));
}

}  // namespace zent::shell
