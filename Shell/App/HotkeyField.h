#pragma once
// The field of the settings window that takes a new hotkey: Qt's key recorder, with its one
// text in Chinese, that says when the user starts and stops typing into it, so that the shell
// lets go of its own keys meanwhile and the key pressed lands here instead of running its action.
#include <QKeySequenceEdit>

#include <functional>

namespace zent::shell {

class HotkeyField : public QKeySequenceEdit {
public:
    struct Hooks {
        std::function<void()> editingStarted;
        std::function<void()> editingEnded;
    };
    explicit HotkeyField(Hooks hooks, QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Hooks hooks_;
};

}  // namespace zent::shell
