#pragma once
// The "快捷键" page of the shell's settings window: every module's hotkeys, each with its key
// (editable), whether it works and why not, and a way back to the default.
#include "HotkeyBoard.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QKeySequenceEdit;

namespace zent::shell {

class HotkeySettingsPage : public QWidget {
public:
    // changed: after each rebinding, so that the choice can be stored.
    HotkeySettingsPage(HotkeyBoard& board, QString desktopNote, std::function<void()> changed, QWidget* parent = nullptr);

    QKeySequenceEdit* editor(std::size_t index) const { return rows_.at(index).editor; }
    QLabel* status(std::size_t index) const { return rows_.at(index).status; }
    // What the user would do in the editor: set the key ("" clears it).
    void choose(std::size_t index, const QString& keyText);

private:
    struct Row {
        QKeySequenceEdit* editor;
        QLabel* status;
    };
    void refresh();

    HotkeyBoard& board_;
    std::function<void()> changed_;
    std::vector<Row> rows_;
};

}  // namespace zent::shell
