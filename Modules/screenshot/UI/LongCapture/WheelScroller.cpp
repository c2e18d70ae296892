#include "LongCapture/WheelScroller.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace screenshot {

// A connection of its own: the fake input goes through the server as if from a device.
struct WheelScroller::Display {
    ::Display* x = nullptr;
};

WheelScroller::WheelScroller() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        reason_ = "自动滚动需要 X11 会话";
        return;
    }
    ::Display* x = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!x || !XTestQueryExtension(x, &event, &error, &major, &minor)) {
        if (x) XCloseDisplay(x);
        reason_ = "自动滚动不可用:X 服务器没有 XTest 扩展";
        return;
    }
    display_ = new Display{x};
}

WheelScroller::~WheelScroller() {
    if (!display_) return;
    XCloseDisplay(display_->x);
    delete display_;
}

void WheelScroller::scrollDown(QPoint pixel, int clicks) {
    if (!display_) return;
    ::Display* x = display_->x;
    XTestFakeMotionEvent(x, -1, pixel.x(), pixel.y(), CurrentTime);
    // Button 5 is the wheel turned towards the user: the content moves up.
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(x, 5, True, CurrentTime);
        XTestFakeButtonEvent(x, 5, False, CurrentTime);
    }
    XFlush(x);
}

}  // namespace screenshot
