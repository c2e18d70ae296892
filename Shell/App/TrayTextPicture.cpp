#include "TrayTextPicture.h"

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
const std::size_t mostLettersKept = 256, mostAdvancesKept = 4096;

QFont boldFont(int pixelSize) {
    QFont font;
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

const TrayTextPicture::Metrics& TrayTextPicture::metrics(int pixelSize) {
    auto it = metrics_.find(pixelSize);
    if (it != metrics_.end()) return it->second;
    ++fontUses_;
    QFontMetricsF font(boldFont(pixelSize));
    return metrics_[pixelSize] = Metrics{font.ascent(), font.descent(), font.leading()};
}

qreal TrayTextPicture::advance(char32_t letter, int pixelSize) {
    auto it = advances_.find({letter, pixelSize});
    if (it != advances_.end()) return it->second;
    if (advances_.size() >= mostAdvancesKept) advances_.clear();
    // A figure is measured with all ten: the next text most likely shows other figures. Only
    // at the size asked: every size the fonts are asked for keeps a font engine in memory.
    ++fontUses_;
    std::u32string letters(1, letter);
    if (letter >= U'0' && letter <= U'9') letters = U"0123456789";
    QFontMetricsF font(boldFont(pixelSize));
    for (char32_t each : letters) advances_[{each, pixelSize}] = font.horizontalAdvance(QString::fromUcs4(&each, 1));
    return advances_[{letter, pixelSize}];
}

qreal TrayTextPicture::lineWidth(const QString& line, int pixelSize) {
    qreal width = 0;
    for (char32_t letter : line.toUcs4()) width += advance(letter, pixelSize);
    return width;
}

const TrayTextPicture::Letter& TrayTextPicture::letter(char32_t code, int pixelSize) {
    auto it = letters_.find({code, pixelSize});
    if (it != letters_.end()) return it->second;
    if (letters_.size() + 10 >= mostLettersKept) letters_.clear();
    // A figure comes with all ten, as when measuring.
    if (code >= U'0' && code <= U'9')
        for (char32_t figure = U'0'; figure <= U'9'; ++figure)
            if (figure != code) letters_.try_emplace({figure, pixelSize}, render(figure, pixelSize));
    return letters_[{code, pixelSize}] = render(code, pixelSize);
}

TrayTextPicture::Letter TrayTextPicture::render(char32_t letter, int pixelSize) {
    // Room on every side for what reaches past the advance and the line (accents, italics).
    const Metrics& m = metrics(pixelSize);
    const int pad = pixelSize / 2 + 2;
    const int baseline = pad + static_cast<int>(std::ceil(m.ascent));
    QImage canvas(static_cast<int>(std::ceil(advance(letter, pixelSize))) + 2 * pad,
                  baseline + static_cast<int>(std::ceil(m.descent)) + pad, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(boldFont(pixelSize));
        painter.setPen(Qt::white);
        painter.drawText(QPointF(pad, baseline), QString::fromUcs4(&letter, 1));
    }
    // Only the inked part is kept.
    QRect inked;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(row[x])) inked |= QRect(x, y, 1, 1);
    }
    Letter kept;
    kept.left = inked.isEmpty() ? 0 : inked.left() - pad;
    kept.top = inked.isEmpty() ? 0 : inked.top() - baseline;
    kept.coverage = QImage(inked.size(), QImage::Format_Alpha8);
    for (int y = 0; y < inked.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(canvas.constScanLine(inked.top() + y)) + inked.left();
        uchar* to = kept.coverage.scanLine(y);
        for (int x = 0; x < inked.width(); ++x) to[x] = static_cast<uchar>(qAlpha(from[x]));
    }
    ++fontUses_;
    return kept;
}

QImage TrayTextPicture::draw(const QString& text) {
    QStringList layouts{text};
    int middle = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (middle < 0 || std::abs(i - text.size() / 2) < std::abs(middle - text.size() / 2))) middle = i;
    if (middle > 0) layouts << text.left(middle) + "\n" + text.mid(middle + 1);

    // The lines' box: the widest line, and each line's height with the leading between lines.
    auto box = [this](const QStringList& lines, int size) {
        const Metrics& m = metrics(size);
        qreal width = 0;
        for (const QString& line : lines) width = std::max(width, lineWidth(line, size));
        qreal height = lines.size() * (m.ascent + m.descent) + (lines.size() - 1) * m.leading;
        return QSizeF(width, height);
    };
    const int room = side_ - 10;  // inside the rim
    QStringList best = layouts.front().split('\n');
    int bestSize = 0;
    for (const QString& layout : layouts) {
        QStringList lines = layout.split('\n');
        for (int size = largestSize; size > bestSize && size >= smallestSize; size -= 2) {
            QSizeF needed = box(lines, size);
            if (std::ceil(needed.width()) <= room && std::ceil(needed.height()) <= room) {
                best = lines;
                bestSize = size;
                break;
            }
        }
    }
    const int size = std::max(bestSize, smallestSize);

    QImage image(side_, side_, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const Metrics& m = metrics(size);
    const QSizeF whole = box(best, size);
    qreal top = (side_ - whole.height()) / 2;
    for (const QString& line : best) {
        const int baseline = static_cast<int>(std::lround(top + m.ascent));
        qreal pen = (side_ - lineWidth(line, size)) / 2;
        for (char32_t code : line.toUcs4()) {
            const Letter& shape = letter(code, size);
            const int left = static_cast<int>(std::lround(pen)) + shape.left, upper = baseline + shape.top;
            // White over what is there: coverage plus what it leaves of the picture below.
            for (int y = 0; y < shape.coverage.height(); ++y) {
                if (upper + y < 0 || upper + y >= side_) continue;
                const uchar* from = shape.coverage.constScanLine(y);
                auto* to = reinterpret_cast<QRgb*>(image.scanLine(upper + y));
                for (int x = 0; x < shape.coverage.width(); ++x) {
                    if (left + x < 0 || left + x >= side_ || !from[x]) continue;
                    const int below = qAlpha(to[left + x]);
                    const int alpha = from[x] + (below * (255 - from[x]) + 127) / 255;
                    to[left + x] = qRgba(alpha, alpha, alpha, alpha);
                }
            }
            pen += advance(code, size);
        }
        top += m.ascent + m.descent + m.leading;
    }
    return image;
}

}  // namespace zent::shell
