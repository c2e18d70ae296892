#pragma once
// A blur cheap enough to redo on every mouse move: repeated box blurs, which approach a
// Gaussian after a few passes.
#include <QImage>

namespace screenshot {

// `image` in any format; the result is premultiplied ARGB32, edge pixels repeated outwards.
QImage boxBlurred(const QImage& image, int radius, int passes);

}  // namespace screenshot
