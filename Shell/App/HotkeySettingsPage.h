#pragma once
// The "快捷键" page of the shell's settings window: every module's hotkeys, each with its key
// (editable), whether it works and why not, a way back to the default, and the command that
// runs the action from the desktop's own shortcut settings.
#include "HotkeyBoard.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QKeySequenceEdit;

namespace zent::shell {

class HotkeySettingsPage : public QWidget {
public:
    // changed: after each rebinding, so that the choice can be stored. program: how the
    // commands name this program (HotkeyCommand::thisProgram()).
    HotkeySettingsPage(HotkeyBoard& board, QString desktopNote, std::function<void()> changed, QString program,
                       QWidget* parent = nullptr);

    QKeySequenceEdit* editor(std::size_t index) const { return rows_.at(index).editor; }
    QLabel* status(std::size_t index) const { return rows_.at(index).status; }
    QLabel* command(std::size_t index) const { return rows_.at(index).command; }
    // What the user would do in the editor: set the key ("" clears it).
    void choose(std::size_t index, const QString& keyText);

private:
    struct Row {
        QKeySequenceEdit* editor;
        QLabel* status;
        QLabel* command;
    };
    void typed(std::size_t index);
    void refresh();

    HotkeyBoard& board_;
    std::function<void()> changed_;
    std::vector<Row> rows_;
};

}  // namespace zent::shell
