#include "ZentOCR/EnginePool.h"

#include "ZentProto/MemoryRelease.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace zent::ocr {

EnginePool::EnginePool(Options options) : options_(std::move(options)) {
    if (options_.engines == 0) options_.engines = 1;
}

EnginePool::~EnginePool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !sweeping_; });
}

bool EnginePool::recognize(Pix* image, const std::function<void(tesseract::ResultIterator&)>& visit,
                           std::optional<EngineOptions::Layout> layout) {
    std::unique_ptr<Engine> engine = acquire();
    if (!engine) return false;
    bool read = false;
    try {
        read = engine->recognize(image, visit, layout);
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
    auto engine = std::make_unique<Engine>(options_.engine);
    if (engine->ready()) return engine;
    {
        std::lock_guard guard(mutex_);
        --loaded_;
    }
    changed_.notify_all();
    return nullptr;
}

void EnginePool::release(std::unique_ptr<Engine> engine) {
    {
        std::lock_guard guard(mutex_);
        idle_.push_back(Idle{std::move(engine), std::chrono::steady_clock::now()});
        if (!sweeping_) {
            try {
                std::thread([this] { sweep(); }).detach();
                sweeping_ = true;
            } catch (const std::system_error&) {
                // The engine stays loaded until a later release starts one.
            }
        }
    }
    changed_.notify_all();
}

void EnginePool::sweep() {
    pthread_setname_np(pthread_self(), "ocr-sweep");
    std::unique_lock lock(mutex_);
    // Until no engine waits idle: an engine taken meanwhile is given back through release(),
    // which starts the next sweeper if this one has ended.
    while (!stopping_ && !idle_.empty()) {
        {
            auto oldest = std::min_element(idle_.begin(), idle_.end(),
                                           [](const Idle& a, const Idle& b) { return a.since < b.since; });
            changed_.wait_until(lock, oldest->since + options_.keepEngine);
        }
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
    changed_.notify_all();  // the destructor waits for this
}

}  // namespace zent::ocr
