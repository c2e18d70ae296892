#pragma once
// Turns SIGTERM, SIGHUP and SIGINT into an orderly quit, so that a session ending or a test
// stopping the shell still lets the bundles save and the backends shut down. A watchdog
// thread of its own sees to it that the quit happens even when the window thread is busy:
// if that thread does not take the quit within a few seconds, the watchdog does what it can
// without it (lastResort: stopping the backends) and ends the process; so it does when the
// orderly quit itself never ends.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace zent::shell {

// Ends the event loop with status 0, in one step: unlike QCoreApplication::quit() no window
// is asked first, so none can refuse. What must be saved is saved on aboutToQuit.
void quitShell();

struct QuitTiming {
    std::chrono::milliseconds takeQuit{3000};     // for the window thread to take the quit
    std::chrono::milliseconds finishQuit{30000};  // for the orderly quit to end the process
};

class QuitOnSignal {
public:
    using Timing = QuitTiming;
    // lastResort runs on a thread of its own and must not touch widgets.
    explicit QuitOnSignal(std::function<void()> lastResort = {}, Timing timing = {});
    ~QuitOnSignal();
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

private:
    struct Shared;
    void watch();
    [[noreturn]] static void end(int signalNumber);

    std::shared_ptr<Shared> shared_;
    std::function<void()> lastResort_;
    Timing timing_;
    std::thread watchdog_;
};

}  // namespace zent::shell
