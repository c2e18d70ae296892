#pragma once
// openbox on the test's private X server, for tests that need windows stacked and placed as a
// window manager does it.
#include "ZentKit/Tests/TestApp.h"

#include <QProcess>

namespace screenshot::test {

// The window manager names the current desktop once it has taken over the screen (it names
// itself earlier, while it may still miss windows mapped meanwhile).
inline bool windowManagerReady() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CURRENT_DESKTOP"});
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains(" = ");
}

class WindowManager {
public:
    WindowManager() {
        process_.start("openbox", {"--sm-disable"});
        running_ = process_.waitForStarted(5000) && zent::test::waitUntil(windowManagerReady, 5000);
    }
    ~WindowManager() {
        process_.terminate();
        process_.waitForFinished(3000);
    }
    bool running() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};

}  // namespace screenshot::test
