#pragma once
// The search across all notes, over the window's content while it is open: the query field,
// a close button and the hits. Searching, its debounce and the keys belong to the controller.
#include "NoteWinState.h"

#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace note {

class NoteIconButton;

class NoteSearchOverlay : public QWidget {
public:
    explicit NoteSearchOverlay(NoteWinState& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    NoteIconButton* closeButton() const { return close_; }
    // The hit rows in order (or the one hint text while there are none).
    std::vector<QWidget*> rows() const { return rows_; }
    QString hintText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void select();

    NoteWinState& state_;
    QLineEdit* field_;
    NoteIconButton* close_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* stack_;
    std::vector<QWidget*> rows_;
};

}  // namespace note
