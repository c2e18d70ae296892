#pragma once
// One row of the history list: a click selects it, a double click pastes it, and a context menu
// offers paste, copy, pin and delete.
#include "clipboard/Shared/ClipTypes.h"

#include <QWidget>

class QMenu;

namespace clipboard {

class ClipModel;

class HistoryRow : public QWidget {
public:
    HistoryRow(const ClipEntry& entry, int position, ClipModel& model, QWidget* parent = nullptr);

    const ClipEntry& entry() const { return entry_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // The context menu as it would open now; the caller owns it.
    QMenu* makeMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ClipEntry entry_;
    int position_;
    ClipModel& model_;
    bool selected_ = false;
};

}  // namespace clipboard
