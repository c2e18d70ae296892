#pragma once
// When a backend that ended unasked is started again: after 1 s, then 2 s, 4 s … at most 60 s,
// back to 1 s once it has stayed up a minute; the fifth crash within a minute gives up, so a
// backend that cannot start does not spin forever.
#include <cstdint>
#include <deque>
#include <optional>

namespace zent::shell {

class RestartPolicy {
public:
    struct Options {
        std::int64_t firstDelayMs = 1000;
        std::int64_t maxDelayMs = 60'000;
        std::int64_t windowMs = 60'000;  // "a minute": for the crash count and for the reset
        int crashesToGiveUp = 5;
    };

    RestartPolicy() : RestartPolicy(Options{}) {}
    explicit RestartPolicy(Options options) : options_(options) {}

    // The process was started at this time.
    void started(std::int64_t nowMs);
    // It ended unasked at this time: the delay before the next start, or none to stay down.
    std::optional<std::int64_t> crashed(std::int64_t nowMs);
    // The user asked for a start: a fresh count and the first delay again.
    void reset();

    int recentCrashes() const { return static_cast<int>(crashes_.size()); }

private:
    Options options_;
    std::deque<std::int64_t> crashes_;
    std::int64_t nextDelayMs_ = 0;
    std::optional<std::int64_t> startedAtMs_;
};

}  // namespace zent::shell
