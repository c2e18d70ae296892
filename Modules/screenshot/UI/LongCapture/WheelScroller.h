#pragma once
// Scrolls whatever lies under a point by synthesised mouse-wheel clicks, through the X server's
// XTest extension. Elsewhere (Wayland, an X server without XTest) it is unavailable and says so.
#include <QPoint>
#include <QString>

#include <memory>

namespace screenshot {

class WheelScroller {
public:
    WheelScroller();
    ~WheelScroller();
    WheelScroller(const WheelScroller&) = delete;
    WheelScroller& operator=(const WheelScroller&) = delete;

    bool available() const { return display_ != nullptr; }
    // Why it is unavailable, for the user.
    const QString& reason() const { return reason_; }
    // Moves the pointer to the point (X screen pixels) and turns the wheel down that many clicks.
    void scrollDown(QPoint pixel, int clicks);

private:
    struct Display;
    Display* display_ = nullptr;
    QString reason_;
};

}  // namespace screenshot
