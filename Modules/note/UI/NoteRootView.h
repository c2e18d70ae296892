#pragma once
// The content of a note window: a rounded background, the title bar, the optional file tree,
// the editor and the search overlay, laid out by hand from the window state.
#include <QWidget>

namespace note {

class NoteEditor;
class NoteSearchOverlay;
class NoteSidebar;
class NoteTitleBar;
class NoteWinState;

class NoteRootView : public QWidget {
public:
    static constexpr double radius = 14;
    static constexpr double contentTop = 34.5;

    NoteRootView(NoteWinState& state, NoteEditor& editor, QWidget* parent = nullptr);

    NoteTitleBar* titleHost() const { return titleHost_; }
    NoteSidebar* sidebarHost() const { return sidebarHost_; }
    NoteSearchOverlay* searchHost() const { return searchHost_; }
    QWidget* editorBox() const { return editorBox_; }
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    NoteWinState& state_;
    NoteTitleBar* titleHost_;
    NoteSidebar* sidebarHost_;
    QWidget* editorBox_;
    NoteSearchOverlay* searchHost_;
};

}  // namespace note
