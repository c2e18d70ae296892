#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <future>
#include <iostream>
#include <mutex>

namespace zent::shell {
namespace {

// A handler may do next to nothing: it only hands the signal's number to the watchdog.
int wakeFDs[2] = {-1, -1};
const int handledSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int signalNumber) {
    char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] ssize_t written = ::write(wakeFDs[1], &byte, 1);
}

}  // namespace

void quitShell() {
    QCoreApplication::exit(0);
}

// Shared with the quit handed to the window thread, which may run after this object is gone.
struct QuitOnSignal::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    enum class Taker { none, window, watchdog } taker = Taker::none;
    bool closing = false;

    // Whoever comes first does the quit; the other stands aside.
    bool take(Taker who) {
        std::lock_guard guard(mutex);
        if (taker != Taker::none) return false;
        taker = who;
        changed.notify_all();
        return true;
    }
};

QuitOnSignal::QuitOnSignal(std::function<void()> lastResort, Timing timing)
    : shared_(std::make_shared<Shared>()), lastResort_(std::move(lastResort)), timing_(timing) {
    if (::pipe2(wakeFDs, O_CLOEXEC) != 0) {
        std::cerr << "zent-shell: no signal pipe; SIGTERM ends the shell without shutting modules down\n";
        return;
    }
    watchdog_ = std::thread([this] { watch(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : handledSignals) ::sigaction(signalNumber, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
    for (int signalNumber : handledSignals) ::signal(signalNumber, SIG_DFL);
    if (!watchdog_.joinable()) return;
    {
        std::lock_guard guard(shared_->mutex);
        shared_->closing = true;
        shared_->changed.notify_all();
    }
    char stop = 0;
    [[maybe_unused]] ssize_t written = ::write(wakeFDs[1], &stop, 1);
    watchdog_.join();
    ::close(wakeFDs[0]);
    ::close(wakeFDs[1]);
    wakeFDs[0] = wakeFDs[1] = -1;
}

void QuitOnSignal::watch() {
    char signalNumber = 0;
    for (;;) {
        ssize_t count = ::read(wakeFDs[0], &signalNumber, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count != 1 || signalNumber == 0) return;  // closing
        break;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [shared = shared_] {
        if (shared->take(Shared::Taker::window)) quitShell();
    }, Qt::QueuedConnection);

    std::unique_lock lock(shared_->mutex);
    auto decided = [&] { return shared_->closing || shared_->taker != Shared::Taker::none; };
    if (!shared_->changed.wait_for(lock, timing_.takeQuit, decided)) {
        shared_->taker = Shared::Taker::watchdog;
        lock.unlock();
        std::cerr << "zent-shell: the window thread did not take the quit within " << timing_.takeQuit.count()
                  << " ms; stopping the modules and ending\n";
        if (lastResort_) {
            // Bounded as well: a backend that does not stop must not keep the shell alive.
            auto done = std::make_shared<std::promise<void>>();
            std::future<void> finished = done->get_future();
            std::thread([lastResort = lastResort_, done] {
                lastResort();
                done->set_value();
            }).detach();
            finished.wait_for(timing_.finishQuit);
        }
        end(signalNumber);
    }
    if (shared_->closing) return;
    if (shared_->changed.wait_for(lock, timing_.finishQuit, [&] { return shared_->closing; })) return;
    lock.unlock();
    std::cerr << "zent-shell: the quit did not end within " << timing_.finishQuit.count() << " ms; ending\n";
    end(signalNumber);
}

void QuitOnSignal::end(int signalNumber) {
    std::cerr.flush();
    // Ended by the signal it was sent, as if it had not been handled at all.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}

}  // namespace zent::shell
