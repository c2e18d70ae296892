#pragma once
#include <functional>

namespace calendar {

// How the background tasks wait between passes; tests pass one that moves a manual clock.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepSeconds(int seconds) = 0;
};

// Sleeps on the boot-time clock, which keeps counting while the machine is suspended, so a
// pass is due at once after a wake instead of a full period later.
class BootSleeper final : public Sleeper {
public:
    void sleepSeconds(int seconds) override;
};

// Runs the work on a thread of its own for the life of the process.
void startTask(std::function<void()> work);

}  // namespace calendar
