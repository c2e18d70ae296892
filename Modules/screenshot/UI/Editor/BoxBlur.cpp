/*
 * Blurs a copy of an image by averaging along all rows and then all columns, once per pass. Each
 * line is handled by blurLine() with a running sum, so the cost per pixel hardly depends on the
 * radius.
 */
#include "Editor/BoxBlur.h"

#include <algorithm>
#include <vector>

namespace screenshot {
namespace {

// One pass along a line of `count` pixels, `stride` pixels apart.
void blurLine(QRgb* line, int count, int stride, int radius, std::vector<QRgb>& scratch) {
    scratch.resize(count);
    // The line is overwritten in place, while the window still needs the old values behind it,
    // hence the copy.
    for (int i = 0; i < count; ++i) scratch[i] = line[i * stride];
    auto at = [&](int i) { return scratch[std::clamp(i, 0, count - 1)]; };
    int a = 0, r = 0, g = 0, b = 0;
    // With radius 2 the first window covers -2 to 2, so the first pixel counts three times in a
    // sum of five.
    for (int i = -radius; i <= radius; ++i) {
        QRgb p = at(i);
        a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
    }
    const int n = 2 * radius + 1;
    for (int i = 0; i < count; ++i) {
        line[i * stride] = qRgba(r / n, g / n, b / n, a / n);
        QRgb out = at(i - radius), in = at(i + radius + 1);
        a += qAlpha(in) - qAlpha(out), r += qRed(in) - qRed(out), g += qGreen(in) - qGreen(out), b += qBlue(in) - qBlue(out);
    }
}

}  // namespace

QImage boxBlurred(const QImage& image, int radius, int passes) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A radius below 1 still gives the converted format, only without a blur.
    if (out.isNull() || radius < 1) return out;
    const int w = out.width(), h = out.height();
    // Whole rows of 32-bit pixels: bytesPerLine is a multiple of 4 here.
    const int stride = static_cast<int>(out.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<QRgb*>(out.bits());
    std::vector<QRgb> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) blurLine(pixels + y * stride, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x) blurLine(pixels + x, h, stride, radius, scratch);
    }
    return out;
}

}  // namespace screenshot
