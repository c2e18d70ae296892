#pragma once
#include <QString>

#include <cstdint>

namespace screenshot {

// A pixel the dropper read, as 8-bit sRGB.
struct PickedColor {
    std::int64_t r = 0;
    std::int64_t g = 0;
    std::int64_t b = 0;

    bool operator==(const PickedColor&) const = default;
    QString hex() const { return QString::asprintf("#%02X%02X%02X", int(r), int(g), int(b)); }
    QString triple() const { return QString("%1, %2, %3").arg(r).arg(g).arg(b); }
    QString rgb() const { return "rgb(" + triple() + ")"; }
};

}  // namespace screenshot
