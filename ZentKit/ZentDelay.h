#pragma once
// A bundle's short one-shot waits (a restart after a settings change, the end of a "copied"
// label, opening a window shortly after start). A Qt timer in the bundles; tests hand in their
// own, so nothing waits for real time.
#include <QObject>

#include <chrono>
#include <functional>

namespace zent {

// Runs fn once after the wait, on the GUI thread; never when the guard has gone by then.
using ZentDelay = std::function<void(std::chrono::milliseconds wait, const QObject* guard, std::function<void()> fn)>;

ZentDelay qtDelay();

}  // namespace zent
