#pragma once
// The bundle's delayed steps (the HUD's hide, the hover highlight, the copy tick). Qt timers in
// the bundle; tests hand in timers of their own and move time by hand.
#include <chrono>
#include <functional>
#include <memory>

namespace screenshot {

class OneShot {
public:
    virtual ~OneShot() = default;
    // Starting again forgets the earlier start; destroying the timer cancels it.
    virtual void start(std::chrono::milliseconds after, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

using OneShotFactory = std::function<std::unique_ptr<OneShot>()>;

OneShotFactory qtOneShots();

}  // namespace screenshot
