#include "CountdownTicker.h"

#include <QEvent>
#include <QWidget>

namespace pomodoro {

CountdownTicker::CountdownTicker(QWidget* view, std::function<void()> redraw)
    : QObject(view), view_(view), redraw_(std::move(redraw)) {
    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, [this] { redraw_(); });
    view_->installEventFilter(this);
}

void CountdownTicker::setCounting(bool counting) {
    counting_ = counting;
    follow();
}

bool CountdownTicker::eventFilter(QObject* /*watched*/, QEvent* event) {
    // A minimised window gets a hide event yet stays "visible", so a hide stops the timer as such.
    if (event->type() == QEvent::Hide) timer_.stop();
    if (event->type() == QEvent::Show) follow();
    return false;
}

void CountdownTicker::follow() {
    bool run = counting_ && view_->isVisible();
    if (run == timer_.isActive()) return;
    if (!run) return timer_.stop();
    redraw_();
    timer_.start();
}

}  // namespace pomodoro
