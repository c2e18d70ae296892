#pragma once
// The latest figures behind their own lock, so that usage.snapshot answers at once even while
// a long scan holds the engine.
#include "vibeusage/Shared/UsageTypes.h"

#include <mutex>

namespace vibeusage {

class SnapshotBox {
public:
    explicit SnapshotBox(UsageSnapshot initial) : value_(std::move(initial)) {}

    UsageSnapshot get() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    void set(UsageSnapshot value) {
        std::lock_guard guard(lock_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex lock_;
    UsageSnapshot value_;
};

}  // namespace vibeusage
