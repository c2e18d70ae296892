/*
 * Keeps recent crash times and a doubling delay; the caller passes in the time and does the
 * waiting and starting itself.
 */
#include "ShellCore/RestartPolicy.h"

#include <algorithm>

namespace zent::shell {

void RestartPolicy::started(std::int64_t nowMs) {
    startedAtMs_ = nowMs;
}

std::optional<std::int64_t> RestartPolicy::crashed(std::int64_t nowMs) {
    if (startedAtMs_ && nowMs - *startedAtMs_ >= options_.windowMs) nextDelayMs_ = 0;
    startedAtMs_.reset();
    while (!crashes_.empty() && nowMs - crashes_.front() >= options_.windowMs) crashes_.pop_front();
    crashes_.push_back(nowMs);
    // This crash counts too: with the defaults, four quick crashes return 1000, 2000, 4000 and
    // 8000, the fifth none.
    if (static_cast<int>(crashes_.size()) >= options_.crashesToGiveUp) return std::nullopt;
    std::int64_t delay = nextDelayMs_ == 0 ? options_.firstDelayMs : nextDelayMs_;
    nextDelayMs_ = std::min(delay * 2, options_.maxDelayMs);
    return std::min(delay, options_.maxDelayMs);
}

void RestartPolicy::reset() {
    crashes_.clear();
    nextDelayMs_ = 0;
    startedAtMs_.reset();
}

}  // namespace zent::shell
