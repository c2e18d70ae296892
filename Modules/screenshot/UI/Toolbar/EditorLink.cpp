/*
 * Copies the editor's values into the state the toolbar draws from, and carries width and brush
 * choices back to the editor first and the state second.
 */
#include "Toolbar/EditorLink.h"

#include "Editor/EditorView.h"
#include "Toolbar/ShotToolbar.h"
#include "Toolbar/ToolbarState.h"

namespace screenshot {

void EditorLink::show(ToolbarState& state, EditorView& editor) {
    state.setTool(editor.tool());
    state.setCanUndo(editor.canUndo());
    state.setCanRedo(editor.canRedo());
    // A colour outside the palette gives no index, so the swatch marked before stays marked.
    if (auto index = paletteIndex(editor.color())) state.setColorIndex(*index);
    state.setFontSize(editor.fontSize());
    state.setLineWidth(editor.strokeWidth());
    state.setEffectBrush(editor.effectBrush());
}

void EditorLink::connectOptions(ShotToolbar& toolbar, ToolbarState& state, QPointer<EditorView> editor) {
    toolbar.onWidth = [&state, editor](double width) {
        if (!editor) return;
        editor->setStrokeWidth(width);
        // Read back from the editor, so the toolbar shows the width it really holds.
        state.setLineWidth(editor->strokeWidth());
    };
    toolbar.onBrush = [&state, editor](bool brush) {
        if (!editor) return;
        editor->setEffectBrush(brush);
        state.setEffectBrush(brush);
    };
}

}  // namespace screenshot
