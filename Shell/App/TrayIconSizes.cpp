#include "TrayIconSizes.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zent::shell {
namespace {

// Each source pixel [i, i + 1) that the interval [from, to) covers, with how much of it.
struct Overlap {
    int index;
    float part;
};

std::vector<Overlap> overlaps(qreal from, qreal to, int count) {
    std::vector<Overlap> out;
    for (int i = std::max(0, static_cast<int>(std::floor(from))); i < count && i < to; ++i) {
        const qreal part = std::min<qreal>(i + 1, to) - std::max<qreal>(i, from);
        if (part > 0) out.push_back({i, static_cast<float>(part)});
    }
    return out;
}

// One size of the picture: premultiplied, as the painter of an X11 tray's slot blends it, and,
// made when first asked for, with straight alpha, the form a D-Bus tray is sent in (Qt would
// convert it for every reading of the picture). Each tray asks for one of the two only.
struct Sized {
    QPixmap painted;
    QPixmap handed;
};

QPixmap withStraightAlpha(const QPixmap& painted) {
    const QImage premultiplied = painted.toImage();
    QImage straight(premultiplied.size(), QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(straight.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) to[x] = qUnpremultiply(from[x]);
    }
    return QPixmap::fromImage(straight, Qt::NoFormatConversion);
}

// Kept in its own format: no look-up of the screen's format, no conversion.
Sized painted(const QImage& premultiplied) {
    return {QPixmap::fromImage(premultiplied, Qt::NoFormatConversion), {}};
}

// Hands the size asked for as it is: no scaling, no conversion, no pixmap cache, no palette
// look-up on the way.
class ExactSizesEngine : public QIconEngine {
public:
    explicit ExactSizesEngine(std::vector<Sized> sizes) : sizes_(std::move(sizes)) {}

    QIconEngine* clone() const override { return new ExactSizesEngine(sizes_); }
    QString key() const override { return QStringLiteral("zent.tray"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const Sized& each : sizes_) sizes << each.painted.size();
        return sizes;
    }
    // As a plain icon does: a picture larger than asked shrinks into it, keeping its proportions.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        QSize actual = nearest(size).painted.size();
        if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        Sized& best = nearest(size);
        if (best.painted.size() != size) return scaled(best, size);
        if (best.handed.isNull()) best.handed = withStraightAlpha(best.painted);
        return best.handed;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const QSize size = rect.size() * (painter->device() ? painter->device()->devicePixelRatio() : 1);
        const Sized& best = nearest(size);
        painter->drawPixmap(rect, best.painted.size() == size ? best.painted : scaled(best, size));
    }

private:
    // A size not made here (a scaled screen, another slot): Qt's scaling, as a plain icon would do.
    static QPixmap scaled(const Sized& from, const QSize& size) {
        return from.painted.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    // The smallest picture at least as large as asked, else the largest.
    Sized& nearest(const QSize& size) {
        Sized* best = &sizes_.front();
        auto fits = [&size](const Sized& each) {
            return each.painted.width() >= size.width() && each.painted.height() >= size.height();
        };
        for (Sized& each : sizes_) {
            const bool smaller = each.painted.width() < best->painted.width();
            if ((fits(each) && (!fits(*best) || smaller)) || (!fits(each) && !fits(*best) && !smaller)) best = &each;
        }
        return *best;
    }

    std::vector<Sized> sizes_;
};

}  // namespace

QImage clearPicture(QSize size, QImage::Format format) {
    QImage out(size, format);
    std::memset(out.bits(), 0, static_cast<std::size_t>(out.sizeInBytes()));
    return out;
}

QImage shrunkByArea(const QImage& from, QSize to, qreal scale) {
    const int bytes = from.depth() / 8;
    if (bytes < 1 || bytes > 4) throw std::invalid_argument("shrunkByArea: pictures of 1 to 4 bytes a pixel only");
    QImage out(to, from.format());
    // Each column's share of the source columns, worked out once for every row.
    std::vector<std::vector<Overlap>> columns;
    for (int x = 0; x < to.width(); ++x) columns.push_back(overlaps(x / scale, (x + 1) / scale, from.width()));
    const float area = static_cast<float>(scale * scale);
    float sums[4];
    for (int y = 0; y < to.height(); ++y) {
        const std::vector<Overlap> rows = overlaps(y / scale, (y + 1) / scale, from.height());
        uchar* line = out.scanLine(y);
        for (int x = 0; x < to.width(); ++x) {
            std::fill(sums, sums + bytes, 0.f);
            for (const Overlap& row : rows) {
                const uchar* source = from.constScanLine(row.index);
                for (const Overlap& column : columns[x]) {
                    const float part = row.part * column.part;
                    const uchar* pixel = source + column.index * bytes;
                    for (int byte = 0; byte < bytes; ++byte) sums[byte] += part * pixel[byte];
                }
            }
            for (int byte = 0; byte < bytes; ++byte)
                line[x * bytes + byte] = static_cast<uchar>(std::min(255, static_cast<int>(std::lround(sums[byte] * area))));
        }
    }
    return out;
}

std::vector<QImage> trayPictureSizes(const QImage& picture, int slotSide) {
    const QImage square = picture.format() == QImage::Format_ARGB32_Premultiplied
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int side = square.width();
    std::vector<QImage> sizes{square};
    if (square.height() != side) return sizes;
    for (int smaller : {22, slotSide})
        if (smaller > 0 && smaller < side &&
            std::none_of(sizes.begin(), sizes.end(), [&](const QImage& each) { return each.width() == smaller; }))
            sizes.push_back(shrunkByArea(square, QSize(smaller, smaller), qreal(smaller) / side));
    return sizes;
}

QIcon trayIconAtSizes(const QImage& picture, int slotSide) {
    std::vector<Sized> sizes;
    for (const QImage& each : trayPictureSizes(picture, slotSide)) sizes.push_back(painted(each));
    return QIcon(new ExactSizesEngine(std::move(sizes)));
}

}  // namespace zent::shell
