#pragma once
#include <QWidget>

#include <functional>

namespace zent {

// The borderless panel a dialog lives in: a child window laid over its parent window. It
// takes the keyboard; Escape cancels.
class DialogPanel : public QWidget {
public:
    explicit DialogPanel(QWidget* parentWindow);
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace zent
