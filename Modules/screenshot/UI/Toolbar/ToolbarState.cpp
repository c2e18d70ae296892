/*
 * Stores each value before emitting changed(), because the toolbar rebuilds from the getters while
 * the signal runs. The equality checks also end the round trip when a handler writes the same
 * value back.
 */
#include "Toolbar/ToolbarState.h"

namespace screenshot {

void ToolbarState::setTool(ShotTool tool) {
    if (tool_ == tool) return;
    tool_ = tool;
    emit changed();
}

void ToolbarState::setCanUndo(bool canUndo) {
    if (canUndo_ == canUndo) return;
    canUndo_ = canUndo;
    emit changed();
}

void ToolbarState::setCanRedo(bool canRedo) {
    if (canRedo_ == canRedo) return;
    canRedo_ = canRedo;
    emit changed();
}

// Compared exactly, so even a tiny difference rebuilds the toolbar.
void ToolbarState::setLineWidth(double width) {
    if (lineWidth_ == width) return;
    lineWidth_ = width;
    emit changed();
}

void ToolbarState::setEffectBrush(bool brush) {
    if (effectBrush_ == brush) return;
    effectBrush_ = brush;
    emit changed();
}

void ToolbarState::setColorIndex(int index) {
    if (colorIndex_ == index) return;
    colorIndex_ = index;
    emit changed();
}

void ToolbarState::setFontSize(double size) {
    // NaN never equals anything, so it always counts as a change.
    if (fontSize_ == size) return;
    fontSize_ = size;
    emit changed();
}

// No value and an empty list differ: the first closes the barcode popup, the second opens it with
// a "nothing found" message.
void ToolbarState::setCodes(std::optional<std::vector<BarCode>> codes) {
    if (codes_ == codes) return;
    codes_ = std::move(codes);
    emit changed();
}

void ToolbarState::setHidden(std::set<std::string> hidden) {
    if (hidden_ == hidden) return;
    hidden_ = std::move(hidden);
    emit changed();
}

}  // namespace screenshot
