// A stand-in for the shell's main loop, for the quit on signals: zent-quit-probe MODE FOLDER
//   refusing  a shown window refuses to close; aboutToQuit writes FOLDER/flushed
//   busy      the window thread is stuck; the watchdog's last resort writes FOLDER/last-resort
//   stuck     the orderly quit itself never ends
// It says "ready" on stderr once the signals are handled.
#include "QuitOnSignal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

class RefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

void blockForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    const std::string folder = argv[2];
    using namespace std::chrono_literals;
    zent::shell::QuitOnSignal quit([folder] { std::ofstream(folder + "/last-resort") << "stopped"; },
                                   zent::shell::QuitTiming{.takeQuit = 500ms, .finishQuit = 1000ms});
    RefusingWindow window;
    window.show();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        if (mode == "stuck") blockForever();
        std::ofstream(folder + "/flushed") << "flushed";
    });
    QTimer::singleShot(0, [&] {
        std::cerr << "ready" << std::endl;
        if (mode == "busy") blockForever();
    });
    return app.exec();
}
