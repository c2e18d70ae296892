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

// One size of the picture twice: premultiplied, as the painter of an X11 tray's slot blends it,
// and with straight alpha, the form a D-Bus tray is sent in (Qt would convert each time).
struct Sized {
    QPixmap painted, handed;
};

Sized bothForms(const QImage& premultiplied) {
    QImage straight(premultiplied.size(), QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(straight.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) to[x] = qUnpremultiply(from[x]);
    }
    // Kept in their own formats: no look-up of the screen's format, no conversion.
    return {QPixmap::fromImage(premultiplied, Qt::NoFormatConversion), QPixmap::fromImage(straight, Qt::NoFormatConversion)};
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
        const Sized& best = nearest(size);
        return best.handed.size() == size ? best.handed : scaled(best, size);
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
    const Sized& nearest(const QSize& size) const {
        const Sized* best = &sizes_.front();
        auto fits = [&size](const Sized& each) {
            return each.painted.width() >= size.width() && each.painted.height() >= size.height();
        };
        for (const Sized& each : sizes_) {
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
    std::vector<Sized> sizes{bothForms(square)};
    if (square.height() != side) return QIcon(new ExactSizesEngine(std::move(sizes)));
    for (int smaller : {22, slotSide})
        if (smaller > 0 && smaller < side &&
            std::none_of(sizes.begin(), sizes.end(), [&](const Sized& each) { return each.painted.width() == smaller; }))
            sizes.push_back(bothForms(shrunkByArea(square, QSize(smaller, smaller), qreal(smaller) / side)));
    return QIcon(new ExactSizesEngine(std::move(sizes)));
}

}  // namespace zent::shell
