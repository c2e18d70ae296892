#pragma once
#include <QPainterPath>

#include <optional>
#include <string_view>
#include <vector>

namespace zent {

// One drawable element of an icon, in icon units. Never changed once read.
struct IconShape {
    QPainterPath path;
    bool fill = false;
    bool strokeOn = true;
    std::optional<double> width;  // absent: the caller's stroke width
    std::vector<double> dash;     // empty: a solid line
};

// The shapes of one piece of icon markup, in document order. Only path, rect and circle
// elements draw; everything else is skipped without complaint.
std::vector<IconShape> parseIconMarkup(std::string_view markup);

}  // namespace zent
