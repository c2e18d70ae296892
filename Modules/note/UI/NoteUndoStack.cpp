/*
 * Keeps two stacks of text changes and moves steps between them: undoing hands back the inverse,
 * redoing the step as recorded. A new change empties the redo stack, since its positions fit only
 * the text that was undone.
 */
#include "NoteUndoStack.h"

namespace note {

void NoteUndoStack::record(const NoteTextChange& change) {
    redo_.clear();
    if (mergeable_ && !undo_.empty()) {
        NoteTextChange& last = undo_.back();
        // With "ab" added at 5, a character typed at 7 joins the step, giving "abc" at 5.
        bool typing = change.removed.isEmpty() && last.removed.isEmpty() && change.added.size() == 1 &&
                      change.added != QStringLiteral("\n") && change.position == last.position + last.added.size();
        // Backspacing joins leftwards: "c" removed at 7, then "b" at 6, becomes "bc" removed at 6.
        bool deleting = change.added.isEmpty() && last.added.isEmpty() && change.removed.size() == 1 &&
                        change.position + 1 == last.position;
        if (typing) {
            last.added += change.added;
            return;
        }
        if (deleting) {
            last.position = change.position;
            last.removed.prepend(change.removed);
            return;
        }
    }
    undo_.push_back(change);
    // Only single-character steps open a run that later keystrokes may join.
    mergeable_ = (change.removed.isEmpty() && change.added.size() == 1 && change.added != QStringLiteral("\n")) ||
                 (change.added.isEmpty() && change.removed.size() == 1);
}

void NoteUndoStack::clear() {
    undo_.clear();
    redo_.clear();
    mergeable_ = false;
}

std::optional<NoteTextChange> NoteUndoStack::takeUndo() {
    if (undo_.empty()) return std::nullopt;
    NoteTextChange step = undo_.back();
    undo_.pop_back();
    redo_.push_back(step);
    // The next edit must not merge into an older step now on top.
    mergeable_ = false;
    return NoteTextChange{step.position, step.added, step.removed};
}

std::optional<NoteTextChange> NoteUndoStack::takeRedo() {
    if (redo_.empty()) return std::nullopt;
    NoteTextChange step = redo_.back();
    redo_.pop_back();
    undo_.push_back(step);
    mergeable_ = false;
    return step;
}

}  // namespace note
