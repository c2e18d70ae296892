#include "TrayTextPicture.h"

#include "TrayIconSizes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>

namespace zent::shell {
namespace {

const int largestSize = 44, smallestSize = 8;
// Texts come from the modules: a module showing ever new letters must not grow the shell.
const std::size_t mostLettersKept = 160;

QFont boldFont() {
    QFont font;
    font.setBold(true);
    font.setPixelSize(largestSize);
    return font;
}

}  // namespace

const TrayTextPicture::Metrics& TrayTextPicture::metrics() {
    if (!metrics_) {
        ++fontUses_;
        QFontMetricsF font(boldFont());
        metrics_ = Metrics{font.ascent(), font.descent(), font.leading()};
    }
    return *metrics_;
}

const TrayTextPicture::Letter& TrayTextPicture::letter(char32_t code) {
    auto it = letters_.find(code);
    if (it != letters_.end()) return it->second;
    // A letter of plain ASCII comes with all the others (some 90 KiB): the tray's texts are
    // mostly figures and units, and a later text that needs none of the fonts costs no memory.
    std::u32string letters(1, code);
    if (code >= U' ' && code <= U'~')
        for (char32_t each = U' '; each <= U'~'; ++each)
            if (each != code) letters += each;
    if (letters_.size() + letters.size() > mostLettersKept) letters_.clear();
    ++fontUses_;
    for (char32_t each : letters) letters_.try_emplace(each, render(each));
    return letters_.at(code);
}

TrayTextPicture::Letter TrayTextPicture::render(char32_t code) {
    const QString text = QString::fromUcs4(&code, 1);
    const QFont font = boldFont();
    const Metrics& m = metrics();
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    // Room on every side for what reaches past the advance and the line (accents, italics).
    const int pad = largestSize / 2;
    const int baseline = pad + static_cast<int>(std::ceil(m.ascent));
    QImage canvas(static_cast<int>(std::ceil(advance)) + 2 * pad, baseline + static_cast<int>(std::ceil(m.descent)) + pad,
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(pad, baseline), text);
    }
    // Only the inked part is kept.
    QRect inked;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(row[x])) inked |= QRect(x, y, 1, 1);
    }
    Letter kept;
    kept.advance = advance;
    kept.left = inked.isEmpty() ? 0 : inked.left() - pad;
    kept.top = inked.isEmpty() ? 0 : inked.top() - baseline;
    kept.coverage = QImage(inked.size(), QImage::Format_Alpha8);
    for (int y = 0; y < inked.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(canvas.constScanLine(inked.top() + y)) + inked.left();
        uchar* to = kept.coverage.scanLine(y);
        for (int x = 0; x < inked.width(); ++x) to[x] = static_cast<uchar>(qAlpha(from[x]));
    }
    return kept;
}

qreal TrayTextPicture::lineWidth(const QString& line) {
    qreal width = 0;
    for (char32_t code : line.toUcs4()) width += letter(code).advance;
    return width;
}

// Each pixel the average of the part of the letter it covers.
const QImage& TrayTextPicture::shrunk(char32_t code, int size) {
    auto it = shrunk_.find({code, size});
    if (it != shrunk_.end()) return it->second;
    if (shrunk_.size() >= mostLettersKept) shrunk_.clear();
    const QImage& from = letter(code).coverage;
    const qreal scale = qreal(size) / largestSize;
    QImage to = shrunkByArea(
        from, QSize(static_cast<int>(std::ceil(from.width() * scale)), static_cast<int>(std::ceil(from.height() * scale))),
        scale);
    return shrunk_[{code, size}] = std::move(to);
}

QImage TrayTextPicture::draw(const QString& text) {
    QStringList layouts{text};
    int middle = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (middle < 0 || std::abs(i - text.size() / 2) < std::abs(middle - text.size() / 2))) middle = i;
    if (middle > 0) layouts << text.left(middle) + "\n" + text.mid(middle + 1);

    // Sizes scale the letters' measures at the largest size: the lines' box is the widest line,
    // and each line's height with the leading between lines.
    const Metrics& m = metrics();
    auto box = [&](const QStringList& lines, qreal scale) {
        qreal width = 0;
        for (const QString& line : lines) width = std::max(width, lineWidth(line) * scale);
        return QSizeF(width, (lines.size() * (m.ascent + m.descent) + (lines.size() - 1) * m.leading) * scale);
    };
    const int room = side_ - 10;  // inside the rim
    QStringList best = layouts.front().split('\n');
    int bestSize = 0;
    for (const QString& layout : layouts) {
        QStringList lines = layout.split('\n');
        for (int size = largestSize; size > bestSize && size >= smallestSize; size -= 2) {
            QSizeF needed = box(lines, qreal(size) / largestSize);
            if (std::ceil(needed.width()) <= room && std::ceil(needed.height()) <= room) {
                best = lines;
                bestSize = size;
                break;
            }
        }
    }
    const int size = std::max(bestSize, smallestSize);
    const qreal scale = qreal(size) / largestSize;

    QImage image = clearPicture(QSize(side_, side_), QImage::Format_ARGB32_Premultiplied);
    qreal top = (side_ - box(best, scale).height()) / 2;
    for (const QString& line : best) {
        // The baseline a whole pixel below the line's top, as the painter's hinted text sits.
        const qreal baseline = top + std::ceil(m.ascent * scale);
        qreal pen = (side_ - lineWidth(line) * scale) / 2;
        for (char32_t code : line.toUcs4()) {
            const Letter& shape = letter(code);
            const QImage& cover = shrunk(code, size);
            const int left = static_cast<int>(std::lround(pen + shape.left * scale));
            const int upper = static_cast<int>(std::lround(baseline + shape.top * scale));
            // White over what is there: the coverage plus what it leaves of the picture below.
            for (int y = std::max(0, -upper); y < cover.height() && upper + y < side_; ++y) {
                const uchar* from = cover.constScanLine(y);
                auto* to = reinterpret_cast<QRgb*>(image.scanLine(upper + y));
                for (int x = std::max(0, -left); x < cover.width() && left + x < side_; ++x) {
                    if (!from[x]) continue;
                    const int alpha = from[x] + (qAlpha(to[left + x]) * (255 - from[x]) + 127) / 255;
                    to[left + x] = qRgba(alpha, alpha, alpha, alpha);
                }
            }
            pen += shape.advance * scale;
        }
        top += (m.ascent + m.descent + m.leading) * scale;
    }
    return image;
}

}  // namespace zent::shell
