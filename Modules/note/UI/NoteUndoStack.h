#pragma once
// The editor's own undo history of text changes. The editor styles by changing formats in the
// document, and the document's built-in history would record those as steps of their own; so
// the document keeps no history and this stack records only what the user's edits changed.
#include <QString>

#include <optional>
#include <vector>

namespace note {

struct NoteTextChange {
    int position = 0;
    QString removed;
    QString added;
};

class NoteUndoStack {
public:
    // Typing and deleting in one run merge into one step, as in any text field.
    void record(const NoteTextChange& change);
    void clear();
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The change that reverts the last step (removed and added swapped); the step moves to redo.
    std::optional<NoteTextChange> takeUndo();
    std::optional<NoteTextChange> takeRedo();
    // Ends the current typing run, so that the next change starts a step of its own.
    void breakRun() { mergeable_ = false; }

private:
    std::vector<NoteTextChange> undo_;
    std::vector<NoteTextChange> redo_;
    bool mergeable_ = false;
};

}  // namespace note
