/*
 * Holds the changes made in place, by flipping, toggling or counting; each writes the value first
 * and then emits changed with its field.
 */
#include "NoteWinState.h"

namespace note {

NoteWinState::NoteWinState(std::int64_t id) : id_(id) {}

void NoteWinState::flipSourceMode() {
    sourceMode_ = !sourceMode_;
    emit changed(Field::sourceMode);
}

void NoteWinState::toggleCollapsedDir(const QString& path) {
    if (!collapsedDirs_.erase(path)) collapsedDirs_.insert(path);
    emit changed(Field::collapsedDirs);
}

void NoteWinState::raiseSearchFocus() {
    ++searchFocus_;
    emit changed(Field::searchFocus);
}

}  // namespace note
