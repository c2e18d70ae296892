#include "ZentKit/Capture/ZentWindowRect.h"

#include <QHash>

namespace zent {

bool ZentWindowRect::operator==(const ZentWindowRect& other) const {
    return frame.normalized() == other.frame.normalized() && owner == other.owner && title == other.title &&
           windowID == other.windowID;
}

std::size_t ZentWindowRect::hash() const {
    QRectF r = frame.normalized();
    std::size_t seed = 0;
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    // Negative zero hashes as zero, as it compares equal to it.
    for (double edge : {r.left(), r.top(), r.right(), r.bottom()}) mix(std::hash<double>{}(edge == 0 ? 0.0 : edge));
    mix(qHash(owner));
    mix(qHash(title));
    mix(windowID);
    return seed;
}

}  // namespace zent
