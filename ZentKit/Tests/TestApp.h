#pragma once
// One application object for the whole test program; GUI tests run on the offscreen platform.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace zent::test {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "zentkit-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    app();
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void spin(int times = 5) {
    app();
    for (int i = 0; i < times; ++i) QCoreApplication::processEvents();
}

}  // namespace zent::test
