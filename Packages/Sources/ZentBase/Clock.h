#pragma once
// Time as the modules see it, injectable so that tests never wait for real time.
#include <cstdint>
#include <mutex>

namespace zent {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall time: milliseconds since 1970 (what goes on the wire and on disk).
    virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override;
    static SystemClock& shared();
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 0) : now_(startMs) {}
    std::int64_t nowMs() const override;
    void set(std::int64_t ms);
    void advance(std::int64_t ms);

private:
    mutable std::mutex mutex_;
    std::int64_t now_;
};

}  // namespace zent
