#pragma once
// The toolbar's items, their labels and icons, and the two fixed layouts.
#include "Editor/ShotMark.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace screenshot {

// The drawing tools added after the first four follow `text`, and redo follows undo.
enum class ToolItem {
    copy, dropper, qr, flip, rotate, mosaic, rect, arrow, text,
    pen, line, ellipse, highlighter, step, blur, select,
    undo, redo, save, copyPath, ocr, pin, done, longCapture
};

namespace ToolItems {
const std::vector<ToolItem>& all();
std::string rawValue(ToolItem item);
std::optional<ToolItem> parse(const std::string& raw);
QString label(ToolItem item);
std::string symbol(ToolItem item);
// The editor tool an item stands for, when it is one of the tool items.
std::optional<ShotTool> tool(ToolItem item);
}  // namespace ToolItems

using ToolGroups = std::vector<std::vector<ToolItem>>;
// The capture overlay's bar and the pinned image's bar; both end with `done`.
const ToolGroups& inlineGroups();
const ToolGroups& pinGroups();

}  // namespace screenshot
