#pragma once
// The common base of the module's painted buttons: no system chrome, the whole rectangle takes
// clicks, and a hover flag that follows the pointer.
#include <QAbstractButton>

#include <functional>

namespace pomodoro {

class HoverButton : public QAbstractButton {
public:
    explicit HoverButton(std::function<void()> action, QWidget* parent = nullptr);
    bool isHovered() const { return hover_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Called after the flag changed; the default repaints.
    virtual void hoverChanged() { update(); }

private:
    std::function<void()> action_;
    bool hover_ = false;
};

}  // namespace pomodoro
