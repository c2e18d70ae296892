#include "Editor/ShotMark.h"

namespace screenshot {

std::string ShotTools::rawValue(ShotTool tool) {
    switch (tool) {
    case ShotTool::none: return "none";
    case ShotTool::rect: return "rect";
    case ShotTool::arrow: return "arrow";
    case ShotTool::mosaic: return "mosaic";
    case ShotTool::text: return "text";
    case ShotTool::dropper: return "dropper";
    }
    return "none";
}

std::optional<ShotTool> ShotTools::parse(const std::string& raw) {
    for (ShotTool tool : {ShotTool::none, ShotTool::rect, ShotTool::arrow, ShotTool::mosaic, ShotTool::text, ShotTool::dropper})
        if (rawValue(tool) == raw) return tool;
    return std::nullopt;
}

const std::vector<PaletteEntry>& shotPalette() {
    static const std::vector<PaletteEntry> palette{
        {"红", QColor(255, 59, 48)},  {"黄", QColor(255, 214, 10)},  {"蓝", QColor(10, 132, 255)},
        {"绿", QColor(48, 209, 88)},  {"黑", QColor(Qt::black)},      {"灰", QColor(142, 142, 147)},
        {"白", QColor(Qt::white)},
    };
    return palette;
}

std::optional<int> paletteIndex(const QColor& color) {
    const auto& palette = shotPalette();
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i].color.rgba() == color.rgba()) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace screenshot
