#include "ZentKit/Capture/ZentDisplayShot.h"

#include <cmath>

namespace zent {

QRect ZentDisplayShot::pixelRect(const QRectF& global) const {
    QRectF f = frame_.normalized();
    QRectF local = global.normalized().translated(-f.left(), -f.top());
    // QRectF's top is the minimum y; screen y grows upwards and image rows downwards.
    double x = local.left() * scale_;
    double y = (f.height() - local.bottom()) * scale_;
    double w = local.width() * scale_;
    double h = local.height() * scale_;
    auto round = [](double v) { return static_cast<int>(std::round(v)); };  // halves away from zero
    return QRect(round(x), round(y), round(w), round(h));
}

}  // namespace zent
