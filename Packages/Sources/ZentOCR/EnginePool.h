#pragma once
// A few engines shared by the threads that need one. Each engine holds well over 100 MB and
// serves one image at a time, so requests beyond the pool wait for a free engine instead of
// loading another. Engines are loaded on first use and let go after a quiet spell, their
// memory handed back to the system. The thread that lets them go runs only while some engine
// sits idle, so a pool that is not in use costs no thread.
#include "ZentOCR/Engine.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zent::ocr {

class EnginePool {
public:
    struct Options {
        EngineOptions engine;
        std::size_t engines = 2;
        std::chrono::milliseconds keepEngine{60'000};
    };

    explicit EnginePool(Options options);
    ~EnginePool();
    EnginePool(const EnginePool&) = delete;
    EnginePool& operator=(const EnginePool&) = delete;

    // Engine::recognize on a free engine, waiting for one when all are busy. None also when
    // no engine can be loaded.
    std::optional<std::vector<TextLine>> recognize(Pix* image, std::optional<EngineOptions::Layout> layout = std::nullopt);

    // Engines in memory: busy, idle or being let go.
    std::size_t loadedEngines() const;

    // Whether the thread that lets idle engines go is running.
    bool sweeping() const;

private:
    struct Idle {
        std::unique_ptr<Engine> engine;
        std::chrono::steady_clock::time_point since;
    };

    std::unique_ptr<Engine> acquire();
    void release(std::unique_ptr<Engine> engine);
    void sweep();

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Idle> idle_;
    std::size_t loaded_ = 0;
    bool stopping_ = false;
    bool sweeping_ = false;
    std::thread sweeper_;
};

}  // namespace zent::ocr
