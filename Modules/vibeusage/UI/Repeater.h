#pragma once
// The model's fixed poll. Qt's timer in the bundle; tests hand in one they fire themselves, so
// nothing waits for real time.
#include <chrono>
#include <functional>
#include <memory>

namespace vibeusage {

class Repeater {
public:
    virtual ~Repeater() = default;
    // Calls tick every `every` from now on; starting again forgets the earlier start. Destroying
    // the repeater stops it.
    virtual void start(std::chrono::milliseconds every, std::function<void()> tick) = 0;
};

using RepeaterFactory = std::function<std::unique_ptr<Repeater>()>;

// Repeaters on QTimer, ticking on the GUI thread.
RepeaterFactory qtRepeaters();

}  // namespace vibeusage
