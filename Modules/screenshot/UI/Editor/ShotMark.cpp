/*
 * Maps tools to their stored names and shortcut letters and back, and holds the fixed list of
 * colours. The forward direction is written out as switches, while parse() and forLetter() search
 * allTools with those same switches, so the two directions cannot disagree. Palette positions come
 * from the order of the list, and paletteIndex() looks them up by colour.
 */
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
    case ShotTool::pen: return "pen";
    case ShotTool::line: return "line";
    case ShotTool::ellipse: return "ellipse";
    case ShotTool::highlighter: return "highlighter";
    case ShotTool::step: return "step";
    case ShotTool::blur: return "blur";
    case ShotTool::select: return "select";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "none";
}

namespace {
// Both reverse lookups walk this list, so a new tool must be added here too or its name and letter
// will not be found.
constexpr ShotTool allTools[] = {ShotTool::none, ShotTool::rect,    ShotTool::arrow,       ShotTool::mosaic, ShotTool::text,
                                 ShotTool::dropper, ShotTool::pen, ShotTool::line, ShotTool::ellipse, ShotTool::highlighter,
                                 ShotTool::step, ShotTool::blur, ShotTool::select};
}  // namespace

// The match is exact and case-sensitive. The text "none" gives ShotTool::none, whereas an unknown
// name gives an empty result.
std::optional<ShotTool> ShotTools::parse(const std::string& raw) {
    for (ShotTool tool : allTools)
        if (rawValue(tool) == raw) return tool;
    return std::nullopt;
}

std::optional<char> ShotTools::letter(ShotTool tool) {
    switch (tool) {
    case ShotTool::pen: return 'P';
    case ShotTool::line: return 'L';
    case ShotTool::ellipse: return 'O';
    case ShotTool::highlighter: return 'H';
    case ShotTool::step: return 'N';
    case ShotTool::blur: return 'B';
    case ShotTool::select: return 'V';
    default: return std::nullopt;
    }
}

// Tools without a letter never match, because an empty optional is unequal to any char. Letters
// are upper case: 'P' finds the pen, 'p' finds nothing.
std::optional<ShotTool> ShotTools::forLetter(char letter) {
    for (ShotTool tool : allTools)
        if (ShotTools::letter(tool) == letter) return tool;
    return std::nullopt;
}

bool ShotTools::usesStrokeWidth(ShotTool tool) {
    switch (tool) {
    case ShotTool::rect:
    case ShotTool::arrow:
    case ShotTool::pen:
    case ShotTool::line:
    case ShotTool::ellipse:
    case ShotTool::highlighter:
    case ShotTool::step:
    case ShotTool::mosaic:
    case ShotTool::blur: return true;
    default: return false;
    }
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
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
    // Alpha takes part in the comparison: opaque (10, 132, 255) gives 2, the same colour half
    // transparent gives nothing.
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i].color.rgba() == color.rgba()) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace screenshot
