#pragma once
// The engine's three files in the module's data folder: config.json, task.json, history.json.
// Reading never fails; writing drops its errors. A file that exists but cannot be read is moved
// aside to "<name>.bad" before anything replaces it, so that nothing the user had is lost unseen.
#include "pomodoro/Core/PomoTimer.h"
#include "pomodoro/Shared/PomoTypes.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pomodoro {

class PomoStore {
public:
    using Log = std::function<void(std::string_view)>;

    struct Contents {
        PomoConfig config;
        std::optional<PomoTimer> timer;
        std::vector<PomoHistoryItem> history;
    };

    explicit PomoStore(std::filesystem::path dir, Log log = {});

    // Defaults, no timer and an empty history stand in for what is missing or unreadable.
    // Numbers are clamped into the engine's ranges.
    Contents load();

    void saveConfig(const PomoConfig& config);
    // Without a timer the file is removed.
    void saveTimer(const std::optional<PomoTimer>& timer);
    void saveHistory(const std::vector<PomoHistoryItem>& history);

    const std::filesystem::path& dir() const { return dir_; }

private:
    template <class T>
    std::optional<T> read(const std::string& name);
    template <class T>
    void write(const std::string& name, const T& value);
    void moveAsideIfBad(const std::string& name);
    void report(const std::string& message) const;

    std::filesystem::path dir_;
    Log log_;
    std::set<std::string> bad_;  // files found unreadable and not yet moved aside
};

}  // namespace pomodoro
