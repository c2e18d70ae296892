#include "ZentOCR/EnginePool.h"

#include "ZentProto/MemoryRelease.h"

#include <pthread.h>

#include <algorithm>

namespace zent::ocr {

EnginePool::EnginePool(Options options) : options_(std::move(options)) {
    if (options_.engines == 0) options_.engines = 1;
}

EnginePool::~EnginePool() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
}

std::optional<std::vector<TextLine>> EnginePool::recognize(Pix* image, std::optional<EngineOptions::Layout> layout) {
    std::unique_ptr<Engine> engine = acquire();
    if (!engine) return std::nullopt;
    std::optional<std::vector<TextLine>> read;
    try {
        read = engine->recognize(image, layout);
    } catch (...) {
        release(std::move(engine));
        throw;
    }
    release(std::move(engine));
    return read;
}

std::size_t EnginePool::loadedEngines() const {
    std::lock_guard guard(mutex_);
    return loaded_;
}

bool EnginePool::sweeping() const {
    std::lock_guard guard(mutex_);
    return sweeping_;
}

std::unique_ptr<Engine> EnginePool::acquire() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !idle_.empty() || loaded_ < options_.engines; });
        if (!idle_.empty()) {
            std::unique_ptr<Engine> engine = std::move(idle_.back().engine);
            idle_.pop_back();
            return engine;
        }
        ++loaded_;
    }
    // Loading takes a second or more: outside the lock, so that other requests can use
    // engines that are already loaded.
    std::unique_ptr<Engine> engine = makeEngine(options_.engine);
    if (engine->ready()) return engine;
    {
        std::lock_guard guard(mutex_);
        --loaded_;
    }
    changed_.notify_all();
    return nullptr;
}

void EnginePool::release(std::unique_ptr<Engine> engine) {
    std::thread ended;
    {
        std::lock_guard guard(mutex_);
        idle_.push_back(Idle{std::move(engine), std::chrono::steady_clock::now()});
        if (!sweeping_) {
            // The last sweeper said it was done under this lock: joining it takes no time.
            ended = std::move(sweeper_);
            sweeping_ = true;
            sweeper_ = std::thread([this] { sweep(); });
        }
    }
    changed_.notify_all();
    if (ended.joinable()) ended.join();
}

void EnginePool::sweep() {
    ::pthread_setname_np(::pthread_self(), "ocr-sweep");
    std::unique_lock lock(mutex_);
    // An engine now busy starts a sweeper again when it comes back.
    while (!stopping_ && !idle_.empty()) {
        auto oldest = std::min_element(idle_.begin(), idle_.end(),
                                       [](const Idle& a, const Idle& b) { return a.since < b.since; });
        changed_.wait_until(lock, oldest->since + options_.keepEngine);
        if (stopping_) break;
        auto now = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<Engine>> expired;
        for (auto it = idle_.begin(); it != idle_.end();) {
            if (now - it->since >= options_.keepEngine) {
                expired.push_back(std::move(it->engine));
                it = idle_.erase(it);
            } else {
                ++it;
            }
        }
        if (expired.empty()) continue;
        lock.unlock();
        const std::size_t freed = expired.size();
        expired.clear();  // freeing an engine takes a while; engines still loaded go on meanwhile
        // The allocator would keep what the engines held for later allocations: the process
        // is about to idle, so it goes back to the system now.
        giveBackFreeMemory();
        lock.lock();
        // Counted as loaded until now, so that a request meanwhile waits rather than loading
        // a new engine beside the one still being freed.
        loaded_ -= freed;
        changed_.notify_all();
    }
    sweeping_ = false;
}

}  // namespace zent::ocr
