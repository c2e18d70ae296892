#pragma once
// What the overlay and a pin share between their toolbar and their editor: the state the
// toolbar shows, read from the editor, and the option-row choices carried into the editor.
#include <QPointer>

namespace screenshot {

class EditorView;
class ShotToolbar;
class ToolbarState;

namespace EditorLink {
// Tool, undo and redo, palette colour, text size, stroke width and brush, from the editor.
void show(ToolbarState& state, EditorView& editor);
// The toolbar's stroke width and brush choice go to the editor (while it lives).
void connectOptions(ShotToolbar& toolbar, ToolbarState& state, QPointer<EditorView> editor);
}  // namespace EditorLink

}  // namespace screenshot
