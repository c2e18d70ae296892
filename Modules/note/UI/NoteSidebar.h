#pragma once
// The file tree on the left of a note window: folders fold and unfold, a click opens a note,
// a context menu renames it in place, shows it in the file manager or deletes it after an
// inline confirmation.
#include "NoteWinState.h"

#include <QScrollArea>

#include <utility>
#include <vector>

class QVBoxLayout;

namespace note {

struct NoteTreeRow {
    const NoteTreeNode* node;
    int depth;
};

// The rows on show: every node in order, without the descendants of collapsed folders.
std::vector<NoteTreeRow> flattenTree(const std::vector<NoteTreeNode>& nodes, const std::set<QString>& collapsedDirs,
                                     int depth = 0);

class NoteSidebar : public QScrollArea {
public:
    explicit NoteSidebar(NoteWinState& state, QWidget* parent = nullptr);

    // The row widgets in order, for tests: each carries its kind and path as properties.
    std::vector<QWidget*> rows() const { return rows_; }
    // The context menu actions of a note row, as the menu would run them.
    void beginRenameRow(const NoteTreeNode& node);
    void revealRow(const NoteTreeNode& node);
    void askDeleteRow(const NoteTreeNode& node);

private:
    void rebuild();
    QWidget* folderRow(const NoteTreeNode& node, int depth);
    QWidget* renameRow(const NoteTreeNode& node, int depth);
    QWidget* deleteRow(const NoteTreeNode& node, int depth);
    QWidget* noteRow(const NoteTreeNode& node, int depth);

    NoteWinState& state_;
    QWidget* content_;
    QVBoxLayout* stack_;
    std::vector<QWidget*> rows_;
};

}  // namespace note
