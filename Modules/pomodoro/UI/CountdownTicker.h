#pragma once
// A view's countdown redraw: four times a second while the view counts down and is on screen,
// never while it is hidden, where each tick would only wake the machine. A view shown again is
// brought up to the clock at once.
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace pomodoro {

class CountdownTicker : public QObject {
public:
    CountdownTicker(QWidget* view, std::function<void()> redraw);

    void setCounting(bool counting);
    bool ticking() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* view_;
    std::function<void()> redraw_;
    QTimer timer_;
    bool counting_ = false;
};

}  // namespace pomodoro
