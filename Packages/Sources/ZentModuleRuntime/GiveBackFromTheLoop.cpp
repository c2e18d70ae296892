#include "ZentModuleRuntime/GiveBackFromTheLoop.h"

#include "ZentModuleRuntime/EventLoop.h"
#include "ZentProto/MemoryRelease.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace zent {
namespace {

// Longer than a thread takes to end once its last job returned.
constexpr std::chrono::milliseconds threadsGoneAfter{200};

std::atomic<bool> releasePending{false};

}  // namespace

void giveBackFromTheLoop() {
    if (releasePending.exchange(true)) return;
    EventLoop& loop = EventLoop::shared();
    auto self = std::make_shared<std::atomic<EventLoop::Id>>(0);
    *self = loop.every(
        [&loop, self] {
            // Runs once: it removes itself (from its own call, which returns at once).
            const EventLoop::Id id = self->load();
            if (id == 0) return std::chrono::milliseconds(1);  // every() has not returned yet
            loop.remove(id);
            releasePending = false;
            giveBackAfterBackgroundWork();
            return std::chrono::milliseconds(0);
        },
        threadsGoneAfter);
}

}  // namespace zent
