// libFuzzer entry: the path data of icon markup, which the kit reads without ever failing.
#include "ZentKit/Icons/SVGPathReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    QPainterPath path;
    zent::svg::addSVGPath(text, path);
    path.boundingRect();
    return 0;
}
