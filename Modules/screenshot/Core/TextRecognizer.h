#pragma once
// On-device text recognition with Tesseract (Simplified Chinese, Traditional Chinese,
// English). Each engine holds well over 100 MB and serves one image at a time, so a few are
// kept in a pool: requests beyond that wait for a free engine instead of loading another.
// Engines are loaded on first use and let go after a quiet spell.
#include "screenshot/Core/TextObservation.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct Pix;

namespace screenshot {

class TextRecognizer {
public:
    struct Options {
        std::filesystem::path tessdata;  // empty: $TESSDATA_PREFIX, else the system's folder
        std::string languages = "chi_sim+chi_tra+eng";
        std::size_t engines = 2;
        std::chrono::milliseconds keepEngine{60'000};
    };

    explicit TextRecognizer(Options options);
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // The lines of the image in reading order; none when the engine cannot be loaded or fails.
    std::optional<std::vector<TextObservation>> observe(Pix* image);

    // Engines in memory, busy or idle.
    std::size_t loadedEngines() const;

private:
    struct Engine;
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
    std::thread sweeper_;
};

}  // namespace screenshot
