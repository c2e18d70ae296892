#include "ShellCore/KeepAwake.h"

#include <unistd.h>

#include <stdexcept>

namespace zent::shell {

KeepAwake::KeepAwake(Inhibitor& inhibitor, Log log) : inhibitor_(inhibitor), log_(std::move(log)) {}

KeepAwake::~KeepAwake() {
    release();
}

void KeepAwake::setWanted(bool wanted) {
    if (!wanted) return release();
    if (held()) return;
    try {
        lock_ = inhibitor_.inhibit("idle:sleep", "zent-shell", "preventSleep", "block");
    } catch (const std::runtime_error& error) {
        // Containers and minimal sessions have no logind: the shell runs on without the lock,
        // and says so once rather than at every settings change.
        if (!reported_ && log_) log_(std::string("zent-shell: keep-awake unavailable: ") + error.what());
        reported_ = true;
    }
}

void KeepAwake::release() {
    if (lock_ < 0) return;
    ::close(lock_);  // closing the descriptor is what ends the lock
    lock_ = -1;
}

}  // namespace zent::shell
